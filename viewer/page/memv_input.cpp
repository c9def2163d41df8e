// Input for the page and the pick lists: the mouse is polled and its clicks become the key
// pairs they stand for; otherwise the next key. Also the button bar that those clicks hit.
#include "viewer/input/key_codes.h"
#include "viewer/page/memv_page.h"
#include "viewer/page/mouse_maps.h"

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

void MemvPage::DeliverClick(const ClickKey& key, std::uint16_t& extended, std::uint16_t& code) {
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
  extended = key.extended;
  code = key.code;
}

void MemvPage::EdgeScroll(const MouseState& mouse, InputArea area, std::uint16_t& extended,
                          std::uint16_t& code) {
  const std::optional<ClickKey> key =
      area == InputArea::kList
          ? ListBarKey(mouse.Row(), mouse.Column(), mouse.left, mouse.right)
          : PageEdgeKey(vars_.PageWindow, mouse.Row(), mouse.left, mouse.right);
  if (key) DeliverClick(*key, extended, code);
}

void MemvPage::LinkClick(const MouseState& mouse, std::uint16_t& extended, std::uint16_t& code) {
  const PageWindowRecord& window = vars_.PageWindow;
  TextViewRecord& view = vars_.TextView;
  const ChapterDescriptor& c = vars_.CurrentChapter;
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
  if (open == 0) {
    EdgeScroll(mouse, InputArea::kPage, extended, code);
    return;
  }
  // Move the selection forward until it stands on the clicked link, then follow it.
  for (int tries = 0; tries < kLinkClickTries; ++tries) {
    if (view.linkRow == row && view.linkColumn == open) {
      extended = 0;
      code = 13;
      return;
    }
    SelectLink(false);
  }
}

void MemvPage::WaitInputEvent(std::uint16_t& extended, std::uint16_t& code, InputArea area) {
  extended = 0;
  code = 0;
  if (screen_.souris.MousePresent) {
    const PageWindowRecord& window = vars_.PageWindow;
    for (;;) {
      extended = 0;
      code = 0;
      screen_.souris.SetPointerVisible(true);
      const MouseState mouse = screen_.souris.ReadMouse();
      ReadShiftState();
      const std::uint16_t row = mouse.Row();
      const std::uint16_t column = mouse.Column();
      if (!shiftHeld_) {
        if (row == kBarRow && mouse.left && window.bottom < kBarRow) {
          if (const auto key = ButtonBarKey(column)) DeliverClick(*key, extended, code);
        } else if (mouse.right && row != window.top && row != window.bottom) {
          extended = 0;
          code = 27;
          screen_.souris.WaitButtonsReleased();
        } else if (mouse.right) {
          EdgeScroll(mouse, area, extended, code);
        } else if (mouse.left && area == InputArea::kPage && row >= window.top &&
                   row <= window.bottom && column >= window.left && column <= window.right) {
          LinkClick(mouse, extended, code);
        } else {
          EdgeScroll(mouse, area, extended, code);
        }
      } else if (mouse.right) {
        extended = 1;
        code = key::kRightClickElsewhere;
      } else if (mouse.left) {
        extended = 1;
        code = key::kLeftClickElsewhere;
      }
      if (code != 0) break;
      if (dialogs_.fonction.KeyAvailable()) break;
      // Nothing held and nothing typed: until the next key or mouse event the ticks bring
      // nothing here, and the host may sleep through them.
      if (!screen_.souris.LastRead().AnyButton()) machine_.RestUntilInput();
    }
  }
  if (extended == 0 && code == 0) {
    extended = screen_.qvideo.ReadKeyCode(code);
    ReadShiftState();
  }
}

}  // namespace viewer
