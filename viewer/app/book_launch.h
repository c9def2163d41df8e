// Which file's document the viewer reads, decided on the host before the emulated PC starts.
//
// A book is the viewer's executable with a document behind its image, and reads its own
// file. The bare viewer, which carries no document, given an existing file as its first
// argument, reads the document appended to that file instead: the file is opened as data and
// never run, which is the careful way to read a book received from someone else. Everything
// else behaves as for the book itself; the DOS program path the viewer sees is the book's.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace viewer {

struct BookLaunch {
  std::filesystem::path book;  // the file whose document is read
  std::string commandTail;     // the DOS command tail: each remaining argument after a blank
};

// `self` is the running executable, `arguments` the command line after the program name.
BookLaunch ChooseBook(const std::filesystem::path& self,
                      std::span<const std::string_view> arguments);

// True when `file` carries a document where the viewer looks for one (behind its ELF or MZ
// image, with the expected signature). Unreadable files carry none.
bool CarriesDocument(const std::filesystem::path& file);

}  // namespace viewer
