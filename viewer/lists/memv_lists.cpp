// The look and the keys the pick lists share: a framed window in the middle of the screen, a
// title bar, 15 entries with the "►" marker, and a bottom bar of key symbols that the input
// reader also answers clicks on in a list (at the same columns whatever the list's width).
#include "viewer/lists/memv_lists.h"

#include <span>
#include <string>

#include "viewer/screen/key.h"

namespace viewer {
namespace {

constexpr std::uint16_t kTitleRow = 5;
constexpr std::uint16_t kBarRow = 21;
constexpr std::uint16_t kTopRow = 4;
constexpr std::uint16_t kFrameHeight = 19;
constexpr std::uint16_t kBarTextColumn = 34;
constexpr std::uint8_t kBarAttribute = 0x0F;
constexpr std::uint8_t kEntryAttribute = 0x70;
constexpr std::uint8_t kMarkerAttribute = 0x7F;
constexpr char kMarker = '\x10';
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

MemvLists::Shape MemvLists::ShapeOf(Kind kind) {
  // Columns 2-77 and the shadow on 78-79: the widest box the screen holds.
  return kind == Kind::kFound ? Shape{2, 76, 73} : Shape{};
}

void MemvLists::ListFrame(std::string_view title) {
  const std::string blanks(shape_.InnerWidth(), ' ');
  screen_.grafik.DrawBox(kTopRow, shape_.left, kFrameHeight, shape_.width, 0x7F, 0x7F, 0x70, 1, 1);
  screen_.grafik.WriteAt(blanks, kTitleRow, shape_.InnerColumn(), kBarAttribute);
  screen_.grafik.WriteAt(title, kTitleRow, shape_.NameColumn(), kBarAttribute);
  screen_.grafik.WriteAt(blanks, kBarRow, shape_.InnerColumn(), kBarAttribute);
  screen_.grafik.WriteAt(kBarText, kBarRow, kBarTextColumn, kBarAttribute);
}

void MemvLists::ListMarker(char character) {
  screen_.grafik.WriteAt(std::string_view(&character, 1), position_.markerRow, shape_.InnerColumn(),
                         kMarkerAttribute);
}

void MemvLists::ShowBlank(std::uint16_t row) {
  screen_.grafik.WriteAt(std::string(shape_.entryWidth, ' '), row, shape_.NameColumn(),
                         kEntryAttribute);
}

void MemvLists::SeekEntry(std::uint32_t i) {
  const OpenBook& book = document_.Book();
  if (!book.file) return;
  const std::uint32_t at = book.indexStart + (i - 1) * container::kEntrySize;
  machine_.Dos().Seek(*book.file, static_cast<std::int32_t>(at), 0);
}

void MemvLists::ReadRecord(std::size_t bytes) {
  // A short read leaves the rest of the record as it was; the name is cut after 20 characters.
  if (const OpenBook& book = document_.Book(); book.file) {
    const auto got = machine_.Dos().Read(
        *book.file, std::span(reinterpret_cast<std::uint8_t*>(record_.data()), bytes));
    if (got.Ok()) bytesRead_ += got.value;
  }
  record_[container::kNameSize] = '\0';
}

void MemvLists::ShowEntry(Kind kind, std::uint32_t i, std::uint16_t row, bool seek) {
  if (kind == Kind::kHistory) {
    screen_.grafik.WriteAt(history_[i - 1].name.View(), row, shape_.NameColumn(), kEntryAttribute);
    return;
  }
  if (kind == Kind::kFound) {
    ShowFoundEntry(i, row);
    return;
  }
  if (seek) SeekEntry(i);
  ReadRecord(container::kEntrySize);
  screen_.grafik.WriteAt(record_.View(), row, shape_.NameColumn(), kEntryAttribute);
}

// One seek to entry 1 is enough for the keyword index, because each record read leaves the file at
// the next one. With 7 entries, rows 6 to 12 show names and rows 13 to 20 are blanked, which
// removes names left from an earlier page.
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
      screen_.qvideo.ScrollWindowDown(1, shape_.InnerWidth(), kListRows, shape_.InnerColumn(),
                                      kListFirstRow);
      ShowEntry(kind, position_.current, kListFirstRow, true);
    } else if (step == ListStep::kScrollUp) {
      screen_.qvideo.ScrollWindowUp(1, shape_.InnerWidth(), kListRows, shape_.InnerColumn(),
                                    kListFirstRow);
      ShowEntry(kind, position_.current, kListLastRow, true);
    }
  }
  ListMarker(kMarker);
}

bool MemvLists::RunList(Kind kind, std::string_view title, std::uint32_t count) {
  shape_ = ShapeOf(kind);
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
