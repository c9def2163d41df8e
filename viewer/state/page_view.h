// The chapter on screen as the page view holds it (PageView): its entry and the values of its
// header tags, the window its text stands in, and its stored lines with the reading place in
// them. The page window module (MemvPage) owns the one on screen and, while a note is open,
// the one below it; chapter loading fills the one it is given for the call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/container.h"
#include "viewer/common/fixed_string.h"
#include "viewer/state/chapter.h"

namespace viewer {

// The text area of the chapter on screen, in 1-based screen rows and columns.
struct PageWindowRecord {
  std::uint16_t top = 3, bottom = 23, left = 2, right = 79;
  std::uint16_t height = 21, width = 78;
  bool buttons = false;
};

// A chapter name as the viewer keeps it: 20 characters, blank-padded, and a terminator.
using ChapterName = FixedString<21>;
using container::ChapterType;

// One chapter's index entry and the values of its header tags.
struct ChapterDescriptor {
  // The entry's fields, each in the type the descriptor keeps it in: the table of
  // format/container.h (the body position is handed over apart).
#define MARQELOT_DESCRIPTOR_FIELD(member, offset, size, type, ...) type member{};
#define MARQELOT_NOT_IN_DESCRIPTOR(...)
  MARQELOT_CHAPTER_ENTRY(MARQELOT_DESCRIPTOR_FIELD, MARQELOT_NOT_IN_DESCRIPTOR)
#undef MARQELOT_DESCRIPTOR_FIELD
#undef MARQELOT_NOT_IN_DESCRIPTOR
  // The values of its header tags.
  ChapterName previous;
  ChapterName next;
  FixedString<61> title;
  FixedString<41> author;
  FixedString<13> date;
  FixedString<21> note;
  std::array<ChapterName, 11> aliasName;  // slots 1..10; slot 0 is never used
  std::array<ChapterName, 11> aliasTarget;
  std::uint16_t pageLength = 0;
};

// The stored lines and the reading state of the chapter on screen.
struct TextViewRecord {
  Chapter lines;  // the TextChain: lines.Head() .. lines.Tail() along next
  LineNode* currentNode = nullptr;
  LineNode* topNode = nullptr;
  std::uint32_t topLineNumber = 1;
  std::uint16_t cursorColumn = 0, cursorRow = 0;
  std::uint16_t horizontalOffset = 0;
  std::uint32_t lineCount = 0;
  std::uint32_t currentLineNumber = 0;
  std::uint16_t linkColumn = 0, linkRow = 0;
  FixedString<82> linkText;
  // A scripted page: the line that ended its script's last run (0 for a page opened afresh).
  // topLineNumber cannot tell line 1 from the start of the chapter, so it is kept here too.
  std::uint32_t scriptResumeLine = 0;
};

// The chapter on screen, whole: a note's page is kept as one while the note is open.
struct PageView {
  TextViewRecord view;
  PageWindowRecord window;
  ChapterDescriptor chapter;

  // The lines go, and what points into them: an empty chain, the cursor at the window's
  // top-left, no sideways offset, no link text. The top line and the selected link's place
  // stay, for the next chapter to open at.
  void ClearText() {
    view.lines.Release();
    view.currentNode = view.topNode = nullptr;
    view.lineCount = 0;
    view.cursorColumn = window.left;
    view.cursorRow = window.top;
    view.horizontalOffset = 0;
    view.linkText.Clear();
  }
};

}  // namespace viewer
