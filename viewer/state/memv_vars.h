// MemvVars: the viewer's shared state for the whole run: the chapter on screen and the one
// waiting, the page window and text view, the history, the option flags and the work
// buffers. Every module reads and writes the records it owns here; none is hidden.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/container.h"
#include "platform/dos/dos.h"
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
  Chapter lines;  // the TextChain: lines.head() .. lines.tail() along next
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

class MemvVars {
 public:
  static constexpr std::string_view VersionText = container::kVersionText;
  static constexpr std::string_view ContentsChapterName = container::kContentsChapterName;

  PageWindowRecord PageWindow;
  TextViewRecord TextView;
  ChapterDescriptor CurrentChapter;
};

}  // namespace viewer
