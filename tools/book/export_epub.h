// An EPUB 3 of the exported site: the XHTML pages, a navigation document made of the contents
// chapter's links and the keyword index, and the book's metadata, in a ZIP container whose
// first entry is the uncompressed "mimetype".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/book/export_site.h"

namespace book {

// `identifier` names this book for readers (a urn:uuid made from the document's bytes), and
// `modified` is the time stamp "CCYY-MM-DDThh:mm:ssZ".
std::vector<std::uint8_t> MakeEpub(const Site& site, const ExportBook& book,
                                   const std::string& identifier, const std::string& modified);

// The ZIP container of `files`, stored without compression, in their order.
std::vector<std::uint8_t> StoredZip(const std::vector<ExportFile>& files);

}  // namespace book
