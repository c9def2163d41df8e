// The look and the keys the two pick lists share: a framed window in the middle of the
// screen, a title bar, 15 entries with the "►" marker, and a bottom bar of key symbols that
// the input reader also answers clicks on in a list.
#include "viewer/lists/memv_lists.h"

#include <span>

#include "viewer/screen/key.h"

namespace viewer {
namespace {

constexpr std::uint16_t kTitleRow = 5;
constexpr std::uint16_t kBarRow = 21;
constexpr std::uint16_t kInnerColumn = 31;  // the marker's column, the first inside the frame
constexpr std::uint16_t kNameColumn = 32;
constexpr std::uint16_t kBarTextColumn = 34;
constexpr std::uint16_t kInnerWidth = 24;
constexpr std::uint8_t kBarAttribute = 0x0F;
constexpr std::uint8_t kEntryAttribute = 0x70;
constexpr std::uint8_t kMarkerAttribute = 0x7F;
constexpr char kMarker = '\x10';
constexpr std::string_view kBlankName = "                    ";
constexpr std::string_view kInnerBlanks = "                        ";
// "[Esc] ▲ ↑ ↓ ▼ [<─┘]": the symbols are PgUp, Up, Down and PgDn.
constexpr std::string_view kBarText = "[Esc] \x1E \x18 \x19 \x1F [<\xC4\xD9]";

}  // namespace

MemvLists::MemvLists(platform::Pc& machine, Screen& screen, Dialogs& dialogs,
                     MemvDocument& document, MemvPage& page)
    : machine_(machine), screen_(screen), dialogs_(dialogs), document_(document), page_(page) {}

void MemvLists::SaveScreen() {
  dialogs_.memvMore.PushCursor();
  screen_.qvideo.CopyScreen(savedScreen_, 0);
}

void MemvLists::RestoreScreen() {
  screen_.qvideo.CopyScreen(savedScreen_, 1);
  dialogs_.memvMore.PopCursor();
}

void MemvLists::ListFrame(std::string_view title) {
  screen_.grafik.DrawBox(4, 30, 19, 26, 0x7F, 0x7F, 0x70, 1, 1);
  screen_.grafik.WriteAt(kInnerBlanks, kTitleRow, kInnerColumn, kBarAttribute);
  screen_.grafik.WriteAt(title, kTitleRow, kNameColumn, kBarAttribute);
  screen_.grafik.WriteAt(kInnerBlanks, kBarRow, kInnerColumn, kBarAttribute);
  screen_.grafik.WriteAt(kBarText, kBarRow, kBarTextColumn, kBarAttribute);
}

void MemvLists::ListMarker(char character) {
  screen_.grafik.WriteAt(std::string_view(&character, 1), position_.markerRow, kInnerColumn,
                         kMarkerAttribute);
}

void MemvLists::ShowBlank(std::uint16_t row) {
  screen_.grafik.WriteAt(kBlankName, row, kNameColumn, kEntryAttribute);
}

void MemvLists::SeekEntry(std::uint32_t i) {
  const OpenBook& book = document_.Book();
  if (!book.file) return;
  const std::uint32_t at = book.indexStart + (i - 1) * container::kEntrySize;
  machine_.dos().Seek(*book.file, static_cast<std::int32_t>(at), 0);
}

void MemvLists::ReadRecord(std::size_t bytes) {
  // A short read leaves the rest of the record as it was; the name is cut after 20 characters.
  if (const OpenBook& book = document_.Book(); book.file) {
    const auto got = machine_.dos().Read(
        *book.file, std::span(reinterpret_cast<std::uint8_t*>(record_.data()), bytes));
    if (got.ok()) bytesRead_ += got.value;
  }
  record_[container::kNameSize] = '\0';
}

void MemvLists::ShowEntry(Kind kind, std::uint32_t i, std::uint16_t row, bool seek) {
  if (kind == Kind::kHistory) {
    screen_.grafik.WriteAt(history_[i - 1].name.View(), row, kNameColumn, kEntryAttribute);
    return;
  }
  if (kind == Kind::kFound) {
    screen_.grafik.WriteAt(found_[i - 1].View(), row, kNameColumn, kEntryAttribute);
    return;
  }
  if (seek) SeekEntry(i);
  ReadRecord(container::kEntrySize);
  screen_.grafik.WriteAt(record_.View(), row, kNameColumn, kEntryAttribute);
}

void MemvLists::FillPage(Kind kind, std::uint32_t count) {
  if (kind == Kind::kKeywords) SeekEntry(1);
  for (std::uint16_t k = 0; k < kListRows; ++k) {
    const std::uint16_t row = kListFirstRow + k;
    if (k + 1u <= count) {
      ShowEntry(kind, k + 1u, row, false);
    } else {
      ShowBlank(row);
    }
  }
  position_ = ListPosition{};
}

void MemvLists::MoveMarker(Kind kind, std::uint32_t count, bool down, int steps) {
  ListMarker(' ');
  for (int s = 0; s < steps; ++s) {
    const ListStep step = down ? StepDown(position_, count) : StepUp(position_);
    if (step == ListStep::kStop) break;
    if (step == ListStep::kScrollDown) {
      screen_.qvideo.ScrollWindowDown(1, kInnerWidth, kListRows, kInnerColumn, kListFirstRow);
      ShowEntry(kind, position_.current, kListFirstRow, true);
    } else if (step == ListStep::kScrollUp) {
      screen_.qvideo.ScrollWindowUp(1, kInnerWidth, kListRows, kInnerColumn, kListFirstRow);
      ShowEntry(kind, position_.current, kListLastRow, true);
    }
  }
  ListMarker(kMarker);
}

bool MemvLists::RunList(Kind kind, std::string_view title, std::uint32_t count) {
  ListFrame(title);
  FillPage(kind, count);
  ListMarker(kMarker);
  for (;;) {
    switch (page_.WaitInputEvent(MemvPage::InputArea::kList)) {
      case Key::kEnter:
        return true;
      case Key::kEsc:
        return false;
      case Key::kHome:
        ListMarker(' ');
        FillPage(kind, count);
        ListMarker(kMarker);
        break;
      case Key::kEnd:
        ListMarker(' ');
        ShowEntry(kind, count, kListFirstRow, true);
        for (std::uint16_t row = kListFirstRow + 1; row <= kListLastRow; ++row) ShowBlank(row);
        position_ = ListPosition{count, kListFirstRow};
        ListMarker(kMarker);
        break;
      case Key::kUp:
        MoveMarker(kind, count, false, 1);
        break;
      case Key::kPgUp:
        MoveMarker(kind, count, false, kListPageSteps);
        break;
      case Key::kDown:
        MoveMarker(kind, count, true, 1);
        break;
      case Key::kPgDn:
        MoveMarker(kind, count, true, kListPageSteps);
        break;
      default:
        break;
    }
  }
}

}  // namespace viewer
