// marqelot-book export BOOK --html DIR | --epub FILE | --text FILE [--lang CODE]: the
// command, from its arguments to the files written. Exit status as the other commands.
#pragma once

#include <string>
#include <vector>

#include "tools/book/export_site.h"
#include "tools/book/host_files.h"

namespace book {

int RunExport(const std::vector<std::string>& args);

// The name of the file that marks a folder as made by the export: only such a folder (or an
// empty one) is ever replaced.
inline constexpr const char* kExportMarker = ".marqelot-export";

// A site folder written whole or not at all: its files go into a new folder beside `target`,
// which Commit puts in place of `target` in one rename (an exchange, when `target` is an
// earlier export or empty; the old contents are removed after). Anything else at `target` is
// left alone and refused. Until it is committed or gone, Ctrl-C, kill and hang-up wait, so
// that no temporary folder is left behind.
class StagedFolder {
 public:
  explicit StagedFolder(const std::string& target);
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;
  ~StagedFolder();

  // Why the folder cannot be written (empty while it can).
  const std::string& Error() const { return error_; }
  // Writes one file of the site; false (and Error) when it cannot.
  bool Write(const ExportFile& file);
  // Puts the folder in place; empty when it worked, else the reason.
  std::string Commit();

 private:
  host::EndingSignalsHeld held_;  // first made, last gone
  std::string target_, temporary_, error_;
  bool replaces_ = false, committed_ = false;
};

// The same for files made beforehand.
std::string WriteFolderAtomically(const std::string& target, const std::vector<ExportFile>& files);

}  // namespace book
