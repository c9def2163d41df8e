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
};

// `self` is the running executable, `arguments` the command line after the program name.
BookLaunch ChooseBook(const std::filesystem::path& self,
                      std::span<const std::string_view> arguments);

// True when `file` carries a document where the viewer looks for one (behind its ELF or MZ
// image, with the expected signature). Unreadable files carry none.
bool CarriesDocument(const std::filesystem::path& file);

// Where the host keeps the reading place of `book` between runs: one file per book, named
// after its path (ChooseBook's canonical one), in $XDG_STATE_HOME/marqelot/ (by default
// ~/.local/state/marqelot/).
// Empty, so that nothing is kept, when MARQELOT_STATE is "off" or no home is known.
// `environment` reads a variable (null when unset).
std::filesystem::path StateFileFor(const std::filesystem::path& book,
                                   const std::function<const char*(const char*)>& environment);

// The environment of the emulated DOS, made from the host's ("NAME=value" strings):
// COMSPEC names DOS's own command interpreter, PATH holds the host's PATH directories as DOS
// names them, separated by ";", and the other host variables pass through as long as the
// block stays within what DOS allows.
std::vector<std::string> DosEnvironment(std::span<const std::string_view> host);

}  // namespace viewer
