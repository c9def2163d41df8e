// For the browser test: the viewer's screen of a book on the headless machine, at the start
// or after the keys given (t Tab, e Enter, x Esc, p PgDn, 1 to 9 and 0 F1 to F10), as 25 lines of
// 80 cells, each cell four hex digits (character, attribute), the mouse pointer's mark taken off
// its cell.
#include <cstdio>
#include <filesystem>

#include "tests/viewer_e2e/viewer_run.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: viewer_screen_dump BOOK [KEYS]\n");
    return 2;
  }
  viewer::testing::ViewerRun run(std::filesystem::absolute(argv[1]), platform::MachineSettings{});
  for (const char* k = argc == 3 ? argv[2] : ""; *k != '\0'; ++k) {
    switch (*k) {
      case 't':
        run.Press(platform::keys::kTab);
        break;
      case 'e':
        run.Press(platform::keys::kEnter);
        break;
      case 'x':
        run.Press(platform::keys::kEsc);
        break;
      case 'p':
        run.Press(platform::keys::kPgDn);
        break;
      default:
        if (*k >= '0' && *k <= '9') {
          run.Press(platform::keys::F(*k == '0' ? 10 : *k - '0'));
          break;
        }
        std::fprintf(stderr, "viewer_screen_dump: unknown key %c\n", *k);
        return 2;
    }
  }
  const platform::ScreenSnapshot shot = run.Snapshot();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      std::uint16_t v = shot.cells[static_cast<std::size_t>(r * 80 + c)];
      // The viewer's text pointer flips the attribute of its cell (cursor mask 7000h).
      if (shot.pointerVisible && shot.pointerRow == r && shot.pointerColumn == c) v ^= 0x7000;
      std::printf("%s%02X%02X", c ? " " : "", v & 0xFF, v >> 8);
    }
    std::printf("\n");
  }
  return 0;
}
