// Finding text: in the chapter on screen (its stored lines, from a given line on) and in the
// whole book (every text and note chapter's body, read from the open document through DOS
// and looked through in its scrambled form). The module keeps the text last looked for; the
// page's command loop in MEMV places the page on what it finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/pc.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/memv_document.h"
#include "viewer/find/book_results.h"
#include "viewer/find/find_history.h"
#include "viewer/find/text_search.h"
#include "viewer/input/ticker.h"
#include "viewer/lists/memv_lists.h"
#include "viewer/page/memv_page.h"
#include "viewer/screen/screen.h"
#include "viewer/state/page_view.h"

namespace viewer {

using FindText = FixedString<kLongestQuery + 1>;

// A match in the chapter on screen: its line (and the line's number) and the 1-based virtual
// column where it starts.
struct ChapterMatch {
  bool found = false;
  LineNode* node = nullptr;
  std::uint32_t lineNumber = 0;
  int column = 0;
};

// What a book-wide find gives: the chapters that show the text, in index order, unless the
// reader stopped it.
struct BookMatches {
  bool stopped = false;
  std::vector<FoundChapter> chapters;
  std::uint64_t bytesScanned = 0;
};

// The chapter chosen in the found list, and the number of its first matching line.
struct FoundChoice {
  ChapterName name;
  std::uint32_t line = 0;
};

class MemvFind {
 public:
  MemvFind(platform::Pc& machine, const MemvPage& page, Screen& screen, Dialogs& dialogs,
           Ticker& ticker, MemvLists& lists, MemvDocument& document);
  MemvFind(const MemvFind&) = delete;
  MemvFind& operator=(const MemvFind&) = delete;

  // Asks for the text in the input box "Rechercher ?", which starts on the last text
  // looked for, selected (typing replaces it, Enter takes it again), and whose Up and Down
  // walk the texts looked for before; TRUE when the reader ended it with Enter on a text
  // that is not empty, which becomes the text and the history's newest. The screen comes
  // back as it was.
  bool AskText();
  const FindText& Text() const { return text_; }
  bool HasText() const { return !text_.Empty(); }
  void SetText(std::string_view text);

  // The first match at or after (line, column) of the chapter on screen, to its end.
  ChapterMatch FindInChapter(std::uint32_t line, int column) const;
  // The last match of the chapter on screen that starts before (line, column); a line past
  // the chapter's end gives its last match.
  ChapterMatch FindBeforeInChapter(std::uint32_t line, int column) const;
  // The 1-based virtual columns at which `node`, a line of the chapter on screen, shows the
  // text, left to right; matches do not overlap (the next one is looked for after the last).
  std::vector<int> MatchColumns(const LineNode& node) const;

  // The message that the text is not in this chapter; with `offerBook`, the question whether
  // to look through the whole book, TRUE for "O". The screen comes back as it was.
  bool ReportNotInChapter(bool offerBook);
  // Every text and note chapter of the index that shows the text. The progress window comes
  // up once the find has taken a moment; Esc stops it.
  BookMatches FindInBook();
  // The found chapters' pick list, each with its number of matches and its first matching
  // line; Enter gives the chapter under the marker. Without any chapter it tells that the
  // book does not hold the text and gives none; Esc gives none.
  std::optional<FoundChoice> ChooseFound(const BookMatches& matches);

 private:
  // The text with the message behind it, cut to what a message box can show.
  FixedString<76> MessageText(std::string_view behind) const;
  SearchStyle ChapterStyle() const;
  bool EscPressed();
  void SaveScreen();
  void RestoreScreen();

  platform::Pc& machine_;
  const MemvPage& page_;
  Screen& screen_;
  Dialogs& dialogs_;
  Ticker& ticker_;
  MemvLists& lists_;
  MemvDocument& document_;
  FindText text_;
  FindHistory history_;
  std::string folded_;
  ScreenImage savedScreen_{};
};

}  // namespace viewer
