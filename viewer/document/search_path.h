// Finding a program along a list of directories, as a PATH variable gives it: entries split
// at ";", empty ones skipped, each candidate cut to 76 characters, the current directory
// tried only when the list names it.
#pragma once

#include <functional>
#include <string_view>

#include "viewer/common/fixed_string.h"

namespace viewer {

using FileProbe = std::function<bool(std::string_view name)>;

// `value` is the variable's value (only its first 255 characters count). On success `result`
// holds the first candidate that `exists`; otherwise it is emptied.
bool SearchDirectoryList(std::string_view file, std::string_view value, const FileProbe& exists,
                         FixedString<256>& result);

}  // namespace viewer
