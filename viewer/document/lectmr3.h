// LECTMR3: reading a chapter's body into the TextChain. The body is unscrambled line by line
// from blocks of the work buffer; header tag lines fill CurrentChapter's tag fields and text
// lines become LineNodes, charged to DOS memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/pc.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/anallexi.h"
#include "viewer/document/page_display.h"
#include "viewer/state/line_store.h"
#include "viewer/state/memv_vars.h"

namespace viewer {

// The line buffer in which one line is assembled, tag expansions included.
using LineBuffer = FixedString<container::kLineBufferSize>;

class LECTMR3 {
 public:
  // `spareBlocks` keeps the blocks of released chapters for the next ones; it outlives every
  // chapter, those of the records included.
  LECTMR3(platform::Pc& machine, MemvVars& vars, ANALLEXI& anallexi, Dialogs& dialogs,
          SpareLineBlocks& spareBlocks);
  LECTMR3(const LECTMR3&) = delete;
  LECTMR3& operator=(const LECTMR3&) = delete;
  // The page window that shows the progress count; bound once the whole module graph exists.
  void BindPageDisplay(PageDisplay& display) { display_ = &display; }

  // Reads the body that starts at the file's current position, `size` bytes at a time into
  // `buffer`, until the end line, a short last block, a read of nothing, or a full heap.
  // `textWidth` is the width of the chapter's text area, at which its end line is charged.
  void ReadChapterText(std::uint16_t file, std::span<std::uint8_t> buffer, std::size_t size,
                       std::uint16_t textWidth);
  // An alias tag's rest "name==target" into slot digit (0 is slot 10).
  void ReadAlias(std::uint8_t digit, std::string_view rest);
  // Releases every node of the chapter on screen; its chain is then empty.
  void FreeText();
  // An empty chain, the cursor at the window's top-left, no link text.
  void ResetText();
  // Host memory held for the stored lines of the chapter on screen.
  std::size_t TextHostBytes() const;

 private:
  void ApplyTag(LineBuffer& line);
  // Appends a line to the chain, its node from `store` (the chain's own); false when the heap
  // had no room: the chain is then released and empty.
  // `line` is the line's bytes as the book holds them, scrambled.
  bool StoreLine(LineStore& store, const std::uint8_t* line, std::size_t length, bool endLine);
  // Appends `count` empty lines, as as many calls of StoreLine would; false when the heap had
  // no room for one of them: the chain is then released and empty.
  bool StoreEmptyLines(LineStore& store, std::size_t count);
  // Links the nodes `first` to `last`, already linked to one another, behind the chain's tail.
  void AppendToChain(LineNode* first, LineNode* last);
  // Counts `count` lines just appended, `last` the last of them: the progress shown every
  // 100 lines, and the top line when they reach it. Only `last` may be either.
  void CountLines(LineNode* last, std::uint32_t count);
  // The heap gave no room for the next line: says so, and releases the chain.
  void DropTextForFullHeap();
  // The store of the chapter that TextView holds, made when the chain is still empty.
  LineStore& StoreOfTheChain();

  platform::Pc& machine_;
  MemvVars& vars_;
  ANALLEXI& anallexi_;
  Dialogs& dialogs_;
  PageDisplay* display_ = nullptr;
  SpareLineBlocks& spareBlocks_;
  std::uint16_t textWidth_ = 0;  // of the chapter being read
};

}  // namespace viewer
