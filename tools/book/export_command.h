// marqelot-book export BOOK --html DIR | --epub FILE | --text FILE [--lang CODE]: the
// command, from its arguments to the files written. Exit status as the other commands.
#pragma once

#include <string>
#include <vector>

#include "tools/book/export_site.h"

namespace book {

int RunExport(const std::vector<std::string>& args);

// The name of the file that marks a folder as made by the export: only such a folder (or an
// empty one) is ever replaced.
inline constexpr const char* kExportMarker = ".marqelot-export";

// Writes `files` into a new folder beside `target` and puts it in place of `target` in one
// rename (an exchange, when `target` is an earlier export or empty; its old contents are
// removed after). Anything else at `target` is left alone and refused. Empty when it worked,
// else the reason.
std::string WriteFolderAtomically(const std::string& target, const std::vector<ExportFile>& files);

}  // namespace book
