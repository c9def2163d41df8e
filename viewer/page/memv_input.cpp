// Input for the page and the pick lists: the mouse is polled and its clicks become the key
// keys they stand for; otherwise the next key. Also the button bar that those clicks hit.
#include "viewer/page/memv_page.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/screen/key.h"

namespace viewer {
namespace {

constexpr std::uint16_t kBiosDataSegment = 0x40;
constexpr std::uint16_t kKeyboardFlags = 0x17;
constexpr std::uint8_t kEitherShift = 0x03;
constexpr std::uint16_t kBarRow = 25;
constexpr int kLinkClickTries = 26;

}  // namespace

void MemvPage::DrawButtonBar() {
  if (!DisplayAllowed() || !vars_.PageWindow.buttons) return;
  grafik_.WriteAt(std::string_view(kButtonBarText, 80), kBarRow, 1, 0x70);
  grafik_.WriteAt("\x1B", kBarRow, 19, 0x70);
  grafik_.WriteAt("\x1A", kBarRow, 21, 0x70);
  grafik_.WriteAt("Boutons", kBarRow, 24, 0x7F);
  grafik_.WriteAt("Sommaire", kBarRow, 57, 0x7F);
  grafik_.WriteAt("Aide", kBarRow, 73, 0x7F);
}

void MemvPage::ReadShiftState() {
  vars_.ShiftHeld = (machine_.PeekByte(kBiosDataSegment, kKeyboardFlags) & kEitherShift) != 0;
}

Key MemvPage::DeliverClick(const ClickKey& key) {
  switch (key.pace) {
    case ClickPace::kWaitRelease:
      souris_.WaitButtonsReleased();
      break;
    case ClickPace::kPause2:
      fonction_.Delay(2);
      break;
    case ClickPace::kPause3:
      fonction_.Delay(3);
      break;
    case ClickPace::kPause5:
      fonction_.Delay(5);
      break;
  }
  return key.key;
}

Key MemvPage::EdgeScroll() {
  const std::optional<ClickKey> key = vars_.ListMode
                                          ? ListBarKey(souris_.MouseRow, souris_.MouseColumn,
                                                       souris_.LeftButton, souris_.RightButton)
                                          : PageEdgeKey(vars_.PageWindow, souris_.MouseRow,
                                                        souris_.LeftButton, souris_.RightButton);
  return key ? DeliverClick(*key) : Key::kNone;
}

Key MemvPage::LinkClick() {
  const PageWindowRecord& window = vars_.PageWindow;
  TextViewRecord& view = vars_.TextView;
  const ChapterDescriptor& c = vars_.CurrentChapter;
  const auto row = static_cast<std::uint16_t>(souris_.MouseRow - window.top + 1);
  const int column = souris_.MouseColumn - window.left + 1 + view.horizontalOffset;
  // Walk left from the cell under the pointer: an opening character first makes it a click
  // on that link; a closing character first, or the row's start, makes it none.
  int open = 0;
  for (int cc = column; cc >= 1; --cc) {
    const std::uint8_t ch = vars_.VirtualScreen.Character(row, cc);
    if (ch == static_cast<std::uint8_t>(c.linkOpen)) {
      open = cc;
      break;
    }
    if (ch == static_cast<std::uint8_t>(c.linkClose)) break;
  }
  if (open == 0) return EdgeScroll();
  // Move the selection forward until it stands on the clicked link, then follow it.
  for (int tries = 0; tries < kLinkClickTries; ++tries) {
    if (view.linkRow == row && view.linkColumn == open) return Key::kEnter;
    SelectLink(false);
  }
  return Key::kNone;
}

Key MemvPage::WaitInputEvent() {
  Key key = Key::kNone;
  if (souris_.MousePresent) {
    const PageWindowRecord& window = vars_.PageWindow;
    for (;;) {
      key = Key::kNone;
      souris_.SetPointerVisible(true);
      souris_.LeftButton = false;
      souris_.RightButton = false;
      souris_.ReadMouse(souris_.LeftButton, souris_.RightButton, souris_.MouseX, souris_.MouseY);
      souris_.UpdateMouseCell();
      ReadShiftState();
      const std::uint16_t row = souris_.MouseRow;
      const std::uint16_t column = souris_.MouseColumn;
      if (!vars_.ShiftHeld) {
        if (row == kBarRow && souris_.LeftButton && window.bottom < kBarRow) {
          if (const auto click = ButtonBarKey(column)) key = DeliverClick(*click);
        } else if (souris_.RightButton && row != window.top && row != window.bottom) {
          key = Key::kEsc;
          souris_.WaitButtonsReleased();
        } else if (souris_.RightButton) {
          key = EdgeScroll();
        } else if (souris_.LeftButton && !vars_.ListMode && row >= window.top &&
                   row <= window.bottom && column >= window.left && column <= window.right) {
          key = LinkClick();
        } else {
          key = EdgeScroll();
        }
      } else if (souris_.RightButton) {
        key = Key::kNextChapter;
      } else if (souris_.LeftButton) {
        key = Key::kPreviousChapter;
      }
      if (key != Key::kNone) break;
      if (fonction_.KeyAvailable()) break;
    }
  }
  if (key == Key::kNone) {
    key = qvideo_.ReadKeyCode();
    ReadShiftState();
  }
  return key;
}

}  // namespace viewer
