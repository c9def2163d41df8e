// An EPUB 3 of the exported site: the XHTML pages, a navigation document made of the contents
// chapter's links and the keyword index, and the book's metadata, in a ZIP container whose
// first entry is the uncompressed "mimetype".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/book/export_site.h"

namespace book {

// The ZIP container, its entries stored without compression in the order they are added.
class StoredZip {
 public:
  void Add(const std::string& path, std::string_view bytes);
  // The whole container, the central directory appended; the writer is empty after it.
  std::vector<std::uint8_t> Finish();

 private:
  std::vector<std::uint8_t> out_, directory_;
  std::uint16_t entries_ = 0;
};

// The EPUB of `book`, its pages as the site's in XHTML (their warnings added to
// `warnings`). `identifier` names this book for readers (a urn:uuid made from the document's
// bytes), and `modified` is the time stamp "CCYY-MM-DDThh:mm:ssZ".
std::vector<std::uint8_t> MakeEpub(const ExportBook& book, const std::string& lang,
                                   const std::string& identifier, const std::string& modified,
                                   std::vector<std::string>& warnings);

}  // namespace book
