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

namespace viewer {

// Saved text cursor positions (1-based), slots 1..10; slot 0 is never written.
struct CursorStack {
  std::array<std::uint16_t, 11> savedColumns{};
  std::array<std::uint16_t, 11> savedRows{};
  std::uint16_t depth = 0;
};

// The text area of the chapter on screen, in 1-based screen rows and columns.
struct PageWindowRecord {
  std::uint16_t top = 3, bottom = 23, left = 2, right = 79;
  std::uint16_t height = 21, width = 78;
  bool buttons = false;
  CursorStack cursorStack;
};

// A chapter name as the viewer keeps it: 20 characters, blank-padded, and a terminator.
using ChapterName = FixedString<21>;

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

// One stored line of the chapter on screen. The viewer carves its nodes from blocks of its
// own (LineStore) and charges each node's DOS size to the heap, so that the heap limit of the
// machine bounds what a chapter may hold as if every node were a block of DOS memory; the
// host keeps only the line's bytes behind the node.
struct LineNode {
  LineNode* previous = nullptr;
  LineNode* next = nullptr;
  std::uint16_t size = 0;    // bytes of DOS memory the node takes, as charged
  std::uint16_t length = 0;  // bytes kept behind the node, the terminator included
  std::uint8_t* text() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  const std::uint8_t* text() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
  std::string_view Text() const {
    const auto* p = reinterpret_cast<const char*>(text());
    std::size_t n = 0;
    while (n < length && p[n] != '\0') ++n;
    return {p, n};
  }
};

// The heap block of a line of L bytes (terminator included), as the writer reckons it too.
using container::LineNodeSize;

// The stored lines and the reading state of the chapter on screen.
struct TextViewRecord {
  LineNode* head = nullptr;  // the TextChain: head .. tail along next
  LineNode* tail = nullptr;
  LineNode* currentNode = nullptr;
  LineNode* topNode = nullptr;
  std::uint32_t topLineNumber = 1;
  std::uint16_t cursorColumn = 0, cursorRow = 0;
  std::uint16_t horizontalOffset = 0;
  std::uint32_t lineCount = 0;
  std::uint32_t currentLineNumber = 0;
  std::uint16_t linkColumn = 0, linkRow = 0;
  std::uint32_t targetPosition = 0;
  FixedString<82> linkText;
  // A scripted page: the line that ended its script's last run (0 for a page opened afresh).
  // topLineNumber cannot tell line 1 from the start of the chapter, so it is kept here too.
  std::uint32_t scriptResumeLine = 0;
};

// One chapter the reader has left, as the history keeps it.
struct HistoryEntry {
  std::uint32_t topLineNumber = 0;
  std::uint16_t linkColumn = 0, linkRow = 0;
  std::uint16_t horizontalOffset = 0;
  FixedString<21> name;
  std::uint32_t scriptResumeLine = 0;
};

// 27 rows of 132 cells (character, attribute), row by row; rows 0 and 26 are margins.
struct VirtualScreenRecord {
  static constexpr int kRows = 27;
  static constexpr int kColumns = 132;
  static constexpr int kRowBytes = kColumns * 2;
  std::array<std::uint8_t, kRows * kRowBytes> cells{};

  // Byte index of cell (row, column), row 0..26, column 1..132.
  static constexpr std::size_t Index(int row, int column) {
    return static_cast<std::size_t>(row * kRowBytes + (column - 1) * 2);
  }
  std::uint8_t& Character(int row, int column) { return cells[Index(row, column)]; }
  std::uint8_t& Attribute(int row, int column) { return cells[Index(row, column) + 1]; }
  std::uint8_t Character(int row, int column) const { return cells[Index(row, column)]; }
  std::uint8_t Attribute(int row, int column) const { return cells[Index(row, column) + 1]; }
};

// Who named the print destination: the book, through a script's DESTPRN, or the reader, in
// the destination dialog.
enum class PrintChooser : std::uint8_t { kBook, kReader };

// Dialog save area and the read buffer of chapter loading.
inline constexpr std::size_t kWorkBufferSize = 12291;
inline constexpr std::size_t kChapterReadSize = 12288;

class MemvVars {
 public:
  static constexpr std::string_view VersionText = container::kVersionText;
  static constexpr std::string_view ContentsChapterName = container::kContentsChapterName;
  static constexpr int kHistorySlots = 51;
  static constexpr std::uint16_t kHistoryLimit = 50;

  PageWindowRecord PageWindow;
  TextViewRecord TextView;
  ChapterDescriptor CurrentChapter;
  ChapterDescriptor PendingChapter;
  ChapterDescriptor SavedChapter;

  FixedString<65> ProgramFileName;
  // The program file's full path. DOS paths fit ProgramFileName's 64 characters; a host path
  // may be longer and is opened from here, while messages keep the cut name.
  std::string ProgramFilePath;
  std::optional<std::uint16_t> DocumentFile;  // DOS handle while the book is open
  std::uint32_t IndexStart = 0;
  std::uint32_t IndexEnd = 0;
  // What the document's stored positions count from: 0 for a document behind the image, the
  // section's offset for one in the document section (container.h).
  std::uint32_t DocumentOrigin = 0;
  bool LastLookupFound = false;
  std::uint16_t TextWidth = 0;
  FixedString<264> WorkText;
  std::array<std::uint8_t, kWorkBufferSize> WorkBuffer{};

  std::uint16_t SavedVideoMode = 3;
  bool CgaOption = false;
  bool MonochromeOption = false;
  bool PrintAborted = false;
  bool LoadForPrint = false;
  bool LoadAndReturn = false;
  bool ForceDisplay = false;
  std::uint16_t HistoryDepth = 0;

  // Navigation: the chapters left (1..HistoryDepth, oldest first) and the page below a note.
  std::array<HistoryEntry, kHistorySlots> History{};
  TextViewRecord SavedTextView;
  PageWindowRecord SavedPageWindow;
  std::uint32_t ContentsPosition = 0;
  std::uint32_t IntroPosition = 0;

  // Page input.
  bool ListMode = false;
  bool ShiftHeld = false;
  FixedString<65> PrintDestination;
  // Who set PrintDestination: a book that is only read prints nowhere of its own choosing.
  PrintChooser PrintDestinationChooser = PrintChooser::kBook;
  // Numbers of the script reports, formatted.
  FixedString<9> NumberText;

  VirtualScreenRecord VirtualScreen;
};

}  // namespace viewer
