// The document procedures of module MEMV: opening the book carried by the program file, the
// chapter look-up by name, showing a chapter, the program's own path and the fatal screens
// of a failed start.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/container.h"
#include "platform/core/pc.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/page_display.h"
#include "viewer/input/error.h"
#include "viewer/screen/screen.h"
#include "viewer/state/page_view.h"

namespace viewer {

// The buffer chapter loading reads a body into, a block at a time.
inline constexpr std::size_t kReadBufferSize = 12291;
inline constexpr std::size_t kChapterReadSize = 12288;

// The book as the viewer has it open: the program file's DOS handle, and where the chapter
// index lies in it.
struct OpenBook {
  std::optional<std::uint16_t> file;  // while the book is open
  // What the document's stored positions (its index end, its bodies') count from: 0 for a
  // document behind the image, the section's offset for one in the document section.
  std::uint32_t origin = 0;
  std::uint32_t indexStart = 0;
  std::uint32_t indexEnd = 0;
  std::uint32_t EntryCount() const { return (indexEnd - indexStart) / container::kEntrySize; }
};

// A chapter the index holds: its entry (the tag fields empty until it is loaded), and where
// its body starts in the program file.
struct LookedUpChapter {
  ChapterDescriptor entry;
  std::uint32_t position = 0;
};

class MemvDocument {
 public:
  MemvDocument(platform::Pc& machine, Screen& screen, Dialogs& dialogs, Error& error,
               LECTMR3& lectmr3);
  MemvDocument(const MemvDocument&) = delete;
  MemvDocument& operator=(const MemvDocument&) = delete;
  // The page window that chapter display draws through; bound once the whole module graph
  // exists.
  void BindPageDisplay(PageDisplay& display) { display_ = &display; }

  // The program file the book is read from: its full path, opened as it is, and the name that
  // messages show, cut to 64 characters (DOS paths fit it; a host path may be longer).
  void SetProgramFile(std::string path);
  const std::string& ProgramFilePath() const { return programFilePath_; }
  const FixedString<65>& ProgramFileName() const { return programFileName_; }
  const OpenBook& Book() const { return book_; }

  // Opens the program file, finds the document (in its document section, or behind its image)
  // and checks the signature;
  // FatalError(102) when it does not match.
  void OpenDocument(std::string_view name);
  // Applies the aliases of the chapter on screen and searches the index on disk: the entry
  // found and its body's position, or nothing (the work text emptied and, with showError,
  // the reader told).
  std::optional<LookedUpChapter> FindChapter(std::string_view name, bool showError,
                                             const ChapterDescriptor& onScreen);
  // Shows `chapter` as `page`, after its background chapter when it has one, at the top line
  // and the link place that `page` holds.
  void ShowChapter(PageView& page, const LookedUpChapter& chapter);
  // Makes `chapter` the chapter of `page` and reads its body; its window comes from its frame.
  void LoadChapter(PageView& page, const LookedUpChapter& chapter);
  // The fatal screen of a failed start (100, 101, 102); ends the program with that code.
  [[noreturn]] void FatalError(std::uint16_t code);
  // The program's full path from behind the environment strings, or empty; cut to `path`.
  template <std::size_t N>
  void GetProgramPath(FixedString<N>& path) {
    path.Assign(ProgramPathFromEnvironment());
  }
  // The same path at its full length: a host path may pass DOS's 128 characters.
  std::string FullProgramPath();

  // The text of the last document message: the signature read at the opening, the unknown
  // chapter's message, or empty after a look-up that found nothing.
  const FixedString<264>& WorkText() const { return workText_; }

  // The width of the text area of the chapter last loaded: its frame's inside.
  std::uint16_t TextWidth() const { return textWidth_; }

  // Entries read by the look-ups so far (measured by the benchmarks).
  std::uint64_t EntriesRead() const { return entriesRead_; }

 private:
  // The 66-byte entry at the file's current position, and its name (empty when it could not
  // be read whole).
  struct EntryRead {
    container::Name name;
    container::ChapterEntry entry;
  };
  EntryRead ReadChapterEntry();
  void ShowUnknownChapter(const container::Name& key);
  // Shows `background` as a page of its own in `page`'s place, before `page` is loaded.
  void ShowBackground(PageView& page, const LookedUpChapter& background);
  FixedString<129> ProgramPathFromEnvironment();

  platform::Pc& machine_;
  Screen& screen_;
  Dialogs& dialogs_;
  Error& error_;
  LECTMR3& lectmr3_;
  PageDisplay* display_ = nullptr;
  OpenBook book_;
  std::string programFilePath_;
  FixedString<65> programFileName_;
  std::uint64_t entriesRead_ = 0;
  FixedString<264> workText_;
  std::uint16_t textWidth_ = 0;
  std::array<std::uint8_t, kReadBufferSize> readBuffer_{};
};

}  // namespace viewer
