#include "viewer/document/search_path.h"

#include <string>

namespace viewer {

bool SearchDirectoryList(std::string_view file, std::string_view value, const FileProbe& exists,
                         FixedString<256>& result) {
  value = value.substr(0, 255);
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view entry = value.substr(start, end - start);
    if (!entry.empty()) {
      std::string candidate(entry);
      if (candidate.back() != '\\') candidate.push_back('\\');
      candidate.append(file);
      if (candidate.size() > 76) candidate.resize(76);
      if (exists(candidate)) {
        result.Assign(candidate);
        return true;
      }
    }
    start = end + 1;
  }
  result.Clear();
  return false;
}

}  // namespace viewer
