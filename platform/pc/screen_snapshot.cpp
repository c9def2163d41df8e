#include "platform/pc/screen_snapshot.h"

#include "codepage/cp437.h"

namespace platform {

std::string ScreenToText(const ScreenSnapshot& screen, bool attributes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 0; row < ScreenSnapshot::kRows; ++row) {
    for (int column = 0; column < ScreenSnapshot::kColumns; ++column) {
      cp437::AppendUtf8(out, cp437::ToUnicode(screen.Character(row, column)));
    }
    out += '\n';
    if (attributes) {
      for (int column = 0; column < ScreenSnapshot::kColumns; ++column) {
        const std::uint8_t a = screen.Attribute(row, column);
        // High nibble first: 0x1F gives "1F", so column 3 starts at offset 6.
        out += kHex[a >> 4];
        out += kHex[a & 15];
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace platform
