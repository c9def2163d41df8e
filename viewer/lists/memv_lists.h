// The pick-list and information procedures of module MEMV: the keyword index (every chapter
// name of the book's index, read from the open document as it is shown), the history list
// (the chapters left so far) and the information box of the chapter on screen. Each is
// modal: it saves the screen and the cursor, runs its own input loop, and gives both back
// exactly as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/core/pc.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/memv_document.h"
#include "viewer/lists/found_rows.h"
#include "viewer/lists/list_moves.h"
#include "viewer/page/memv_page.h"
#include "viewer/screen/screen.h"
#include "viewer/state/history.h"
#include "viewer/state/page_view.h"

namespace viewer {

// What the keyword index gave: whether a name was chosen (Enter) or not (Esc), and the chosen
// name's chapter when the look-up found it.
struct KeywordChoice {
  bool chosen = false;
  std::optional<LookedUpChapter> found;
};

class MemvLists {
 public:
  MemvLists(platform::Pc& machine, Screen& screen, Dialogs& dialogs, MemvDocument& document,
            MemvPage& page);
  MemvLists(const MemvLists&) = delete;
  MemvLists& operator=(const MemvLists&) = delete;

  // The keyword index. Enter looks the marked name up silently (the aliases of the chapter on
  // screen apply): chosen, with what the look-up found. Esc: nothing chosen.
  KeywordChoice KeywordList();
  // The history list, for a history of at least one entry. Enter on entry k: the history is
  // cut back to k entries, TRUE (going back then returns to that entry). Esc: FALSE, the
  // history unchanged.
  bool HistoryList(History& history);
  // The information box of the chapter on screen. TRUE when the chapter names a note chapter and
  // the reader answered "O".
  bool ChapterInfo();
  // The chapters a book-wide find found, in index order, under the title "Recherche": each
  // row the chapter's name, its number of matches and its first matching line, asked of
  // `rows` as the window shows it. Enter: `chosen` := the 1-based entry, TRUE. Esc: FALSE.
  // Called with at least one chapter.
  bool FoundList(FoundRows& rows, std::uint32_t& chosen);

  // Bytes the keyword index has read from the document so far (measured by the benchmarks
  // and the tests that check it reads only what it shows).
  std::uint64_t DocumentBytesRead() const { return bytesRead_; }

 private:
  enum class Kind { kKeywords, kHistory, kFound };
  // Where a list's frame stands: its first column and its width (rows 4-22 for all). The
  // found list is as wide as the screen allows, for its lines; the others hold a name.
  struct Shape {
    std::uint16_t left = 30;
    std::uint16_t width = 26;
    std::uint16_t entryWidth = 20;  // the columns an entry writes, from the name's
    std::uint16_t InnerColumn() const { return left + 1; }  // the marker's column
    std::uint16_t NameColumn() const { return left + 2; }
    std::uint16_t InnerWidth() const { return width - 2; }
  };
  static Shape ShapeOf(Kind kind);

  // Frame, title bar and bottom bar of a list.
  void ListFrame(std::string_view title);
  // The marker character at the first inner column of the marker row.
  void ListMarker(char character);
  // Entries 1-15 (or blanks past the last) on rows 6-20; the marker on entry 1, row 6.
  void FillPage(Kind kind, std::uint32_t count);
  // Entry i on `row`. The keyword index reads the record at the file's position, which
  // `seek` first sets to entry i's; without it the records follow one another.
  void ShowEntry(Kind kind, std::uint32_t i, std::uint16_t row, bool seek);
  void ShowBlank(std::uint16_t row);
  // Entry i of the found list: name, matches and line.
  void ShowFoundEntry(std::uint32_t i, std::uint16_t row);
  void SeekEntry(std::uint32_t i);
  // Reads `bytes` of the index record at the file's position into record_.
  void ReadRecord(std::size_t bytes);
  // Draws the list and runs the key loop both lists share: TRUE on Enter, with the chosen
  // entry in position_.current; FALSE on Esc.
  bool RunList(Kind kind, std::string_view title, std::uint32_t count);
  void MoveMarker(Kind kind, std::uint32_t count, bool down, int steps);
  // The cursor and the whole screen into savedScreen_, and back.
  void SaveScreen();
  void RestoreScreen();

  platform::Pc& machine_;
  Screen& screen_;
  Dialogs& dialogs_;
  MemvDocument& document_;
  MemvPage& page_;
  ListPosition position_;
  Shape shape_;                            // the open list's
  FoundRows* found_ = nullptr;             // the found list's rows while it is open
  std::span<const HistoryEntry> history_;  // the history list's entries while it is open
  std::uint64_t bytesRead_ = 0;
  // The index record last read, its name cut after 20 characters.
  FixedString<264> record_;
  ScreenImage savedScreen_{};
};

}  // namespace viewer
