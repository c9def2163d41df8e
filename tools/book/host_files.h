// marqelot-book's files on the host: reading whole files as streams, knowing when two names
// are one file, writing a book so that it appears whole or not at all, and finding a viewer.
// Every failure comes back as a message that names its reason; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace book::host {

// Sources are text an author writes; programs and books carry an executable as well.
inline constexpr std::size_t kMaxSourceBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxProgramBytes = std::size_t{256} << 20;

struct ReadResult {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when the whole file was read
};
// Reads `path` to its end, whatever it is (a file, a pipe, process substitution, /dev/stdin, a
// character device), up to `limit` bytes: past them, an error. A directory is an error too.
ReadResult ReadWhole(const std::string& path, std::size_t limit);
// The same for text: the bytes go straight into the string, which is the one copy kept.
struct TextReadResult {
  std::string text;
  std::string error;  // empty when the whole file was read
};
TextReadResult ReadWholeText(const std::string& path, std::size_t limit);

// Whether `path` is an existing directory.
bool IsDirectory(const std::string& path);

// An existing file's identity, the same through every name and link that leads to it.
struct FileId {
  std::uint64_t device = 0, inode = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> IdentityOf(const std::string& path);

// Writes `bytes` to a new file beside `target` and renames it to `target` once it is complete
// (a link named `target` keeps leading to its file, which is the one replaced). A program
// running from the old file keeps it; a failure, or Ctrl-C, kill or hang-up meanwhile, leaves
// `target` as it was and no new file behind. Executable for whoever may read it, as the
// umask allows (a book is a program); `executable` false makes a plain file, for a source.
// Empty when it worked, else the reason.
std::string WriteAtomically(const std::string& target, std::span<const std::uint8_t> bytes,
                            bool executable = true);

// The viewer to use when none is given: "marqelot" next to this program, then in the viewer/
// folder of the build tree this program was built in, then on PATH.
struct FoundViewer {
  std::string path;                // empty when none was found
  std::vector<std::string> tried;  // where it was looked for
};
FoundViewer FindViewer(const char* argv0);

}  // namespace book::host
