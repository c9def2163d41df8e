#include "viewer/document/lectmr3.h"

#include <algorithm>
#include <array>

#include "platform/dos/dos.h"
#include "viewer/document/container/container.h"

namespace viewer {
namespace {

// Padded to 20 characters with its terminator: how names, previous and next are kept.
ChapterName Padded(std::string_view text) {
  const container::Name name = container::PadName(text);
  return ChapterName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

}  // namespace

LECTMR3::LECTMR3(platform::Machine& machine, MemvVars& vars, ANALLEXI& anallexi, MemvMore& memvMore)
    : machine_(machine), vars_(vars), anallexi_(anallexi), memvMore_(memvMore) {}

void LECTMR3::ReadChapterText(std::uint16_t file, std::span<std::uint8_t> buffer,
                              std::size_t size) {
  platform::Dos& dos = machine_.dos();
  size = std::min(size, buffer.size());
  const auto here = dos.Seek(file, 0, 1);
  std::uint32_t bodyPosition = here.ok() ? here.value : 0;
  std::array<std::uint8_t, container::kLineCut + 1> line{};
  bool more = true;
  while (more) {
    dos.Seek(file, static_cast<std::int32_t>(bodyPosition), 0);
    const auto got = dos.Read(file, buffer.first(size));
    const std::size_t n = got.ok() ? got.value : 0;
    if (n == 0) return;
    std::size_t i = 0;
    while (true) {
      const container::TakenLine taken =
          container::TakeLine(std::span<const std::uint8_t>(buffer.data() + i, n - i), line.data());
      if (!taken.complete) {
        // A line that crosses the block's end is read again from its start with the next
        // block; when this block was already short there is no next one.
        // A block too small for one whole line can never move on.
        if (i == 0 && n == size) return;
        bodyPosition += static_cast<std::uint32_t>(i);
        if (n < size) more = false;
        break;
      }
      i += taken.length;
      const std::size_t length = taken.length;
      if (line[0] == container::kTagByte && length > 4) {
        LineBuffer tagLine(std::string_view(reinterpret_cast<const char*>(line.data()), length));
        ApplyTag(tagLine);
        continue;
      }
      const bool endLine = line[0] == container::kEndLineByte;
      if (endLine && vars_.TextView.lineCount == 0) continue;
      if (!StoreLine(line.data(), length, endLine)) return;
      if (endLine) return;
    }
  }
}

bool LECTMR3::StoreLine(const std::uint8_t* line, std::size_t length, bool endLine) {
  TextViewRecord& view = vars_.TextView;
  // The end line is stored at the width of the text area; its node only has to say FEh.
  // A frame narrower than its edges would give a width past any line: it is kept within the
  // line buffer.
  std::size_t stored = endLine ? std::clamp<std::size_t>(vars_.TextWidth, 2, 261) : length;
  const std::uint16_t nodeSize = LineNodeSize(static_cast<std::uint32_t>(stored));
  std::optional<platform::HeapBlock> block = machine_.dos().heap().Allocate(nodeSize);
  if (!block) {
    memvMore_.MessageBox('E', "Pas assez de m\x82moire !");
    FreeText();
    view.head = view.tail = view.topNode = view.currentNode = nullptr;
    view.lineCount = 0;
    return false;
  }
  auto* node = new LineNode;
  node->size = nodeSize;
  node->block = std::move(*block);
  std::uint8_t* text = node->block.data();
  std::fill_n(text, nodeSize, 0);
  if (endLine) {
    text[0] = container::kEndLineByte;
  } else {
    // A line cut at 220 bytes has no terminator of its own; the node's zero fill gives it one.
    std::copy_n(line, length, text);
  }
  node->previous = view.tail;
  node->next = nullptr;
  if (view.head == nullptr) {
    view.head = view.tail = view.topNode = view.currentNode = node;
  } else {
    view.tail->next = node;
    view.tail = node;
  }
  if (endLine) return true;
  ++view.lineCount;
  if (view.lineCount % 100 == 0) display_->ShowLineNumber(view.lineCount);
  if (view.lineCount == view.topLineNumber) {
    view.topNode = node;
    view.currentNode = node;
    view.currentLineNumber = view.lineCount;
  }
  return true;
}

void LECTMR3::ApplyTag(LineBuffer& line) {
  ANALLEXI::ExpandRuns(line);
  const std::string_view full = line.View();
  if (full.size() < 4) return;  // the expansion may have emptied it
  const std::string_view tag = full.substr(0, 4);
  LineBuffer rest(full.substr(full.size() > 4 && full[4] == ' ' ? 5 : 4));
  ChapterDescriptor& chapter = vars_.CurrentChapter;
  const std::string_view text = rest.View();
  if (tag == "\xF0PDT") {
    chapter.previous = Padded(text.substr(0, 20));
  } else if (tag == "\xF0SVT") {
    chapter.next = Padded(text.substr(0, 20));
  } else if (tag == "\xF0TIT") {
    chapter.title.Assign(text.substr(0, 60));
  } else if (tag ==
             "\xF0"
             "AUT") {
    chapter.author.Assign(text.substr(0, 40));
  } else if (tag ==
             "\xF0"
             "DAT") {
    chapter.date.Assign(text.substr(0, 10));
  } else if (tag == "\xF0NOT") {
    chapter.note.Assign(text.substr(0, 20));
  } else if (tag ==
             "\xF0"
             "BRO") {
    vars_.PageWindow.buttons = true;
  } else if (tag.substr(0, 3) ==
                 "\xF0"
                 "AL" &&
             tag[3] >= '0' && tag[3] <= '9') {
    ReadAlias(static_cast<std::uint8_t>(tag[3] - '0'), text);
  } else if (tag == "\xF0NBL") {
    if (anallexi_.ParseNumbers(1, rest) == 1) chapter.pageLength = anallexi_.ScriptParams[1];
  }
}

void LECTMR3::ReadAlias(std::uint8_t digit, std::string_view rest) {
  const std::size_t slot = digit == 0 ? 10 : digit;
  const std::size_t p = rest.find("==");
  if (p == std::string_view::npos || p >= rest.size()) return;
  ChapterDescriptor& chapter = vars_.CurrentChapter;
  chapter.aliasName[slot] = Padded(rest.substr(0, std::min<std::size_t>(p, 20)));
  const std::string_view target = rest.substr(p + 2);
  chapter.aliasTarget[slot] = Padded(target.substr(0, std::min<std::size_t>(target.size(), 20)));
}

void LECTMR3::FreeText() {
  LineNode* node = vars_.TextView.head;
  while (node != nullptr) {
    LineNode* next = node->next;
    delete node;  // its heap block goes back with it
    node = next;
  }
}

void LECTMR3::ResetText() {
  TextViewRecord& view = vars_.TextView;
  view.head = view.tail = view.currentNode = view.topNode = nullptr;
  view.lineCount = 0;
  view.cursorColumn = vars_.PageWindow.left;
  view.cursorRow = vars_.PageWindow.top;
  view.horizontalOffset = 0;
  view.targetPosition = 0;
  view.linkText.Clear();
}

}  // namespace viewer
