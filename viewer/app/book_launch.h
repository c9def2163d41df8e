// Which file's document the viewer reads, decided on the host before the emulated PC starts.
//
// A book is the viewer's executable with a document behind its image, and reads its own
// file. The bare viewer, which carries no document, given an existing file as its first
// argument, reads the document appended to that file instead: the file is opened as data and
// never run, which is the careful way to read a book received from someone else. Everything
// else behaves as for the book itself; the DOS program path the viewer sees is the book's.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct BookLaunch {
  // The file whose document is read, by its canonical path (absolute, symbolic links and ".."
  // resolved): however the command line reached it, one book has one name, so that its
  // reading state is found again under that name.
  std::filesystem::path book;
  std::string commandTail;  // the DOS command tail: each remaining argument after a blank
  // The bare viewer's "--pc=CHOICE" before the book's name: the PC to read it on, as
  // MARQELOT_PC says it, which it overrides. Unset for a book run as itself.
  std::optional<std::string> pcChoice = std::nullopt;
};

// What a command line asks of the viewer, decided before any emulated PC exists.
//
// A book (an executable that carries a document) reads itself: every argument is its DOS
// command tail, except "--help" or "--version" in the first place. The bare viewer takes a
// book's name first (after "--pc=CHOICE" options, the last of which counts), then the book's
// own arguments; "-h", "--help" and "--version" answer as
// the host's programs do, and a command line that names no book it can read is refused with
// one line on standard error, before the terminal is touched:
//   no argument, an unknown option                     usage, exit 2
//   a name that is not there                           "introuvable", exit 101
//   a directory, a special file, a file not readable   "illisible", exit 101
//   a book's source (a file or a folder of them)       how to build it, exit 2
// Any other file is read, and one without a document gets the viewer's damaged-file screen.
// 101 is the viewer's own code for a program file it cannot open.
struct LaunchRequest {
  enum class Action { kRead, kHelp, kVersion, kRefuse };
  Action action = Action::kRead;
  BookLaunch launch;    // kRead: the book and its command tail
  std::string message;  // kRefuse: the text for standard error, each line ended by "\n"
  int exitCode = 0;     // kRefuse
};
inline constexpr int kUsageExitCode = 2;
inline constexpr int kBookNotOpenedExitCode = 101;

// `self` is the running executable, `arguments` the command line after the program name.
LaunchRequest ReadCommandLine(const std::filesystem::path& self,
                              std::span<const std::string_view> arguments);

// The bare viewer's one-line usage.
inline constexpr std::string_view kUsageLine =
    "Usage : marqelot [--pc=CHOIX] LIVRE [/NB | /CGA]  (marqelot --help en dit plus)\n";

// Whether `file` (a regular file or a folder) holds a book's source as marqelot-book reads
// it: a file whose first line that is neither blank nor a comment is "@book" or
// "@chapter NAME", or a folder of *.book files.
bool IsBookSource(const std::filesystem::path& file);

// True when `file` carries a document where the viewer looks for one (behind its ELF or MZ
// image, with the expected signature). Unreadable files carry none.
bool CarriesDocument(const std::filesystem::path& file);

// Where the host keeps the reading place of `book` between runs: one file per book, named
// after its path (the canonical one of ReadCommandLine), in $XDG_STATE_HOME/marqelot/ (by default
// ~/.local/state/marqelot/).
// Empty, so that nothing is kept, when MARQELOT_STATE is "off" or no home is known.
// `environment` reads a variable (null when unset).
std::filesystem::path StateFileFor(const std::filesystem::path& book,
                                   const std::function<const char*(const char*)>& environment);
// Where the host keeps the user's state whatever the book (the texts looked for): user.state
// beside the reading places; empty when they are not kept.
std::filesystem::path UserStateFile(const std::function<const char*(const char*)>& environment);

// The environment of the emulated DOS, made from the host's ("NAME=value" strings):
// COMSPEC names DOS's own command interpreter, PATH holds the host's PATH directories as DOS
// names them, separated by ";", and the other host variables pass through as long as the
// block stays within what DOS allows.
std::vector<std::string> DosEnvironment(std::span<const std::string_view> host);

}  // namespace viewer
