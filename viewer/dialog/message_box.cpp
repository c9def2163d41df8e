// MemvMore's message box: one line of text centred on row 12 in a framed box with shadow.
#include <string>

#include "viewer/dialog/memv_more.h"

namespace viewer {

namespace {
constexpr char kEnterSymbol[] = "<\xD9";  // "<┘"
constexpr std::uint8_t kUpperAttr = 0x7F;
constexpr std::uint8_t kFillAttr = 0x70;
constexpr std::uint8_t kMessageAttr = 0x7C;
constexpr std::uint16_t kSingleFrame = 1;
constexpr std::uint16_t kWithShadow = 1;
}  // namespace

void MemvMore::MessageBox(char kind, std::string_view text) {
  PushCursor();
  std::string message(text.substr(0, text.find('\0')));
  if (kind == 'E') message += kEnterSymbol;
  const auto length = static_cast<std::uint16_t>(message.size());
  // One blank column and the frame on each side of the text.
  screen_.grafik.DrawBox(11, static_cast<std::uint16_t>(40 - (length + 4) / 2), 3,
                         static_cast<std::uint16_t>(length + 4), kUpperAttr, kFillAttr, kFillAttr,
                         kSingleFrame, kWithShadow);
  screen_.grafik.WriteAt(message, 12, static_cast<std::uint16_t>(40 - length / 2), kMessageAttr);
  if (kind == 'E') fonction_.WaitKeyOrClick();
  PopCursor();
}

}  // namespace viewer
