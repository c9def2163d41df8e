// Books for the tests that run the real programs: the writer run on a source, with a viewer.
#pragma once

#include <cstdlib>
#include <string>

namespace marqelot_test {

// The shell command that builds `source` (a file or a folder of sources) into the book
// `output` with `tool`, the viewer `viewer` as its program, quietly.
inline std::string BuildBookCommand(const std::string& tool, const std::string& source,
                                    const std::string& output, const std::string& viewer) {
  return tool + " build " + source + " -o " + output + " --viewer " + viewer + " >/dev/null 2>&1";
}

// Runs it; true when the book was built.
inline bool BuildBook(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace marqelot_test
