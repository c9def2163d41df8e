// Input for the page and the pick lists: the mouse is polled and its clicks become the key
// keys they stand for; otherwise the next key. Also the button bar that those clicks hit.
#include "viewer/page/memv_page.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/screen/key.h"

namespace viewer {
namespace {

constexpr std::uint16_t kBiosDataSegment = 0x40;
constexpr std::uint16_t kKeyboardFlags = 0x17;
// Bits 0 and 1 of the BIOS keyboard flags are the right and left Shift keys.
constexpr std::uint8_t kEitherShift = 0x03;
constexpr std::uint16_t kBarRow = 25;
constexpr int kLinkClickTries = 26;

}  // namespace

void MemvPage::DrawButtonBar(const PageView& page) {
  if (!DisplayAllowed() || !page.window.buttons) return;
  screen_.grafik.WriteAt(std::string_view(kButtonBarText, 80), kBarRow, 1, 0x70);
  screen_.grafik.WriteAt("\x1B", kBarRow, 19, 0x70);
  screen_.grafik.WriteAt("\x1A", kBarRow, 21, 0x70);
  screen_.grafik.WriteAt("Boutons", kBarRow, 24, 0x7F);
  screen_.grafik.WriteAt("Sommaire", kBarRow, 57, 0x7F);
  screen_.grafik.WriteAt("Aide", kBarRow, 73, 0x7F);
}

void MemvPage::ReadShiftState() {
  shiftHeld_ = (machine_.PeekByte(kBiosDataSegment, kKeyboardFlags) & kEitherShift) != 0;
}

Key MemvPage::DeliverClick(const ClickKey& key) {
  switch (key.pace) {
    case ClickPace::kWaitRelease:
      screen_.souris.WaitButtonsReleased();
      break;
    case ClickPace::kPause2:
      dialogs_.fonction.Delay(2);
      break;
    case ClickPace::kPause3:
      dialogs_.fonction.Delay(3);
      break;
    case ClickPace::kPause5:
      dialogs_.fonction.Delay(5);
      break;
  }
  return key.key;
}

Key MemvPage::EdgeScroll(const MouseState& mouse, InputArea area) {
  const std::optional<ClickKey> key =
      area == InputArea::kList ? ListBarKey(mouse.Row(), mouse.Column(), mouse.left, mouse.right)
                               : PageEdgeKey(current_.window, mouse.Row(), mouse.left, mouse.right);
  return key ? DeliverClick(*key) : Key::kNone;
}

Key MemvPage::LinkClick(const MouseState& mouse) {
  const PageWindowRecord& window = current_.window;
  TextViewRecord& view = current_.view;
  const ChapterDescriptor& c = current_.chapter;
  const auto row = static_cast<std::uint16_t>(mouse.Row() - window.top + 1);
  const int column = mouse.Column() - window.left + 1 + view.horizontalOffset;
  // Walk left from the cell under the pointer: an opening character first makes it a click
  // on that link; a closing character first, or the row's start, makes it none.
  int open = 0;
  for (int cc = column; cc >= 1; --cc) {
    const std::uint8_t ch = virtual_.Cells().Character(row, cc);
    if (ch == static_cast<std::uint8_t>(c.linkOpen)) {
      open = cc;
      break;
    }
    if (ch == static_cast<std::uint8_t>(c.linkClose)) break;
  }
  if (open == 0) return EdgeScroll(mouse, InputArea::kPage);
  // Move the selection forward until it stands on the clicked link, then follow it.
  for (int tries = 0; tries < kLinkClickTries; ++tries) {
    if (view.linkRow == row && view.linkColumn == open) return Key::kEnter;
    SelectLink(false);
  }
  return Key::kNone;
}

Key MemvPage::WaitInputEvent(InputArea area) {
  Key key = Key::kNone;
  if (screen_.souris.MousePresent) {
    const PageWindowRecord& window = current_.window;
    for (;;) {
      key = Key::kNone;
      screen_.souris.SetPointerVisible(true);
      const MouseState mouse = screen_.souris.ReadMouse();
      ReadShiftState();
      const std::uint16_t row = mouse.Row();
      const std::uint16_t column = mouse.Column();
      if (!shiftHeld_) {
        if (row == kBarRow && mouse.left && window.bottom < kBarRow) {
          if (const auto click = ButtonBarKey(column)) key = DeliverClick(*click);
        } else if (mouse.right && row != window.top && row != window.bottom) {
          key = Key::kEsc;
          screen_.souris.WaitButtonsReleased();
        } else if (mouse.right) {
          key = EdgeScroll(mouse, area);
        } else if (mouse.left && area == InputArea::kPage && row >= window.top &&
                   row <= window.bottom && column >= window.left && column <= window.right) {
          key = LinkClick(mouse);
        } else {
          key = EdgeScroll(mouse, area);
        }
      } else if (mouse.right) {
        key = Key::kNextChapter;
      } else if (mouse.left) {
        key = Key::kPreviousChapter;
      }
      if (key != Key::kNone) break;
      if (dialogs_.fonction.KeyAvailable()) break;
      // Nothing held and nothing typed: until the next key or mouse event the ticks bring
      // nothing here, and the host may sleep through them.
      if (!screen_.souris.LastRead().AnyButton()) machine_.RestUntilInput();
    }
  }
  if (key == Key::kNone) {
    key = screen_.qvideo.ReadKeyCode();
    ReadShiftState();
  }
  return key;
}

}  // namespace viewer
