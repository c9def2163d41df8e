// MemvMore's progress window: a title row and a bar over a percentage scale.
#include "viewer/dialog/memv_more.h"

namespace viewer {

namespace {
constexpr std::uint8_t kUpperAttr = 0x7F;
constexpr std::uint8_t kFillAttr = 0x70;
constexpr std::uint8_t kBarAttr = 0x0F;
constexpr std::uint8_t kBarCell = 0xB0;  // ░
constexpr std::uint16_t kBarRow = 17;
constexpr std::uint16_t kBarColumn = 14;
constexpr std::uint32_t kBarCells = 50;
// "0%··········25%··········50%··········75%···········100%", the dots being FAh.
constexpr char kScale[] =
    "0%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "25%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "50%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "75%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "100%";
static_assert(sizeof(kScale) - 1 == 56);
}  // namespace

void MemvMore::OpenProgressWindow(std::string_view title) {
  title = title.substr(0, title.find('\0'));
  screen_.grafik.DrawBox(14, 8, 5, 64, kUpperAttr, kFillAttr, kFillAttr, 1, 1);
  screen_.grafik.RepeatCharAt(' ', 15, 9, kBarAttr, 62);
  screen_.grafik.WriteAt(title, 15, static_cast<std::uint16_t>(40 - title.size() / 2), kBarAttr);
  screen_.grafik.RepeatCharAt(' ', kBarRow, 11, kBarAttr, 58);
  screen_.grafik.WriteAt(kScale, kBarRow, 12, kBarAttr);
}

void MemvMore::UpdateProgress(std::uint32_t done, std::uint32_t total) {
  // No total, nothing to show (and nothing to divide by); more done than the total fills
  // the bar and no further, so it never runs past the window.
  if (total == 0) return;
  std::uint32_t cells = done * 100 / total / 2;
  if (cells > kBarCells) cells = kBarCells;
  if (cells > 0) {
    screen_.grafik.RepeatCharAt(kBarCell, kBarRow, kBarColumn, kBarAttr,
                                static_cast<std::uint16_t>(cells));
  }
}

}  // namespace viewer
