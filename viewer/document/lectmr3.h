// LECTMR3: reading a chapter's body into its chain of stored lines. The body is unscrambled
// line by line from blocks of the work buffer; header tag lines fill the chapter's tag fields
// and text lines become LineNodes, charged to DOS memory. What it read is its result.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/pc.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/anallexi.h"
#include "viewer/document/page_display.h"
#include "viewer/state/line_store.h"
#include "viewer/state/page_view.h"

namespace viewer {

// The line buffer in which one line is assembled, tag expansions included.
using LineBuffer = FixedString<container::kLineBufferSize>;

// A chapter's body as LECTMR3 read it: the chapter's entry with the values of its header tags
// and whether they asked for the button bar, its stored lines, and where the page opens in
// them.
struct ChapterText {
  ChapterDescriptor chapter;
  bool buttons = false;
  Chapter lines;
  // The top line's node once the body reached it; the first line's before (none for a body
  // without lines, or one the heap had no room for).
  LineNode* topNode = nullptr;
  LineNode* currentNode = nullptr;
  std::uint32_t lineCount = 0;
  // The top line's number once the body reached it: the page's current line from then on.
  std::optional<std::uint32_t> currentLineNumber;
};

class LECTMR3 {
 public:
  // `spareBlocks` keeps the blocks of released chapters for the next ones; it outlives every
  // chapter, those of the records included.
  LECTMR3(platform::Pc& machine, ANALLEXI& anallexi, Dialogs& dialogs,
          SpareLineBlocks& spareBlocks);
  LECTMR3(const LECTMR3&) = delete;
  LECTMR3& operator=(const LECTMR3&) = delete;
  // The page window that shows the progress count; bound once the whole module graph exists.
  void BindPageDisplay(PageDisplay& display) { display_ = &display; }

  // Reads the body of `chapter` (its entry, the tag fields empty) that starts at the file's
  // current position, `size` bytes at a time into `buffer`, until the end line, a short last
  // block, a read of nothing, or a full heap. `topLineNumber` is the line the page is to open
  // at; `textWidth` the width of the chapter's text area, at which its end line is charged.
  ChapterText ReadChapterText(std::uint16_t file, std::span<std::uint8_t> buffer, std::size_t size,
                              const ChapterDescriptor& chapter, std::uint32_t topLineNumber,
                              std::uint16_t textWidth);
  // An alias tag's rest "name==target" into slot digit (0 is slot 10) of `chapter`.
  static void ReadAlias(ChapterDescriptor& chapter, std::uint8_t digit, std::string_view rest);

 private:
  void ApplyTag(ChapterText& text, LineBuffer& line);
  // Appends a line to the chain, its node from `store` (the chain's own); false when the heap
  // had no room: the chain is then released and empty.
  // `line` is the line's bytes as the book holds them, scrambled.
  bool StoreLine(ChapterText& text, LineStore& store, const std::uint8_t* line, std::size_t length,
                 bool endLine);
  // Appends `count` empty lines, as as many calls of StoreLine would; false when the heap had
  // no room for one of them: the chain is then released and empty.
  bool StoreEmptyLines(ChapterText& text, LineStore& store, std::size_t count);
  // Links the nodes `first` to `last`, already linked to one another, behind the chain's tail.
  static void AppendToChain(ChapterText& text, LineNode* first, LineNode* last);
  // Counts `count` lines just appended, `last` the last of them: the progress shown every
  // 100 lines, and the top line when they reach it. Only `last` may be either.
  void CountLines(ChapterText& text, LineNode* last, std::uint32_t count);
  // The heap gave no room for the next line: says so, and releases the chain.
  void DropTextForFullHeap(ChapterText& text);

  platform::Pc& machine_;
  ANALLEXI& anallexi_;
  Dialogs& dialogs_;
  PageDisplay* display_ = nullptr;
  SpareLineBlocks& spareBlocks_;
  // Of the chapter being read: the width of its text area and the line the page opens at.
  std::uint16_t textWidth_ = 0;
  std::uint32_t topLineNumber_ = 1;
};

}  // namespace viewer
