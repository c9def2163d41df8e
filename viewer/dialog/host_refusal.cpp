// MemvMore's report box for what a book that is only read may not do on the host: run a
// program, or print where it chose. The box is the script reports' (a frame without shadow,
// grey), the sentence over three rows.
#include <array>

#include "viewer/dialog/memv_more.h"

namespace viewer {

namespace {
constexpr std::uint8_t kUpperAttr = 0x7F;
constexpr std::uint8_t kFillAttr = 0x70;
constexpr std::uint16_t kSingleFrame = 1;
constexpr std::uint16_t kWithShadow = 1;

// The sentence's first row says what was refused; the two that end it say how to run the
// book as itself.
constexpr std::string_view kRefusedProgram =
    "Un livre re\x87u ne lance aucun programme sur cette machine ;";
constexpr std::string_view kRefusedPrint =
    "Un livre re\x87u ne d\x82\x63ide pas o\x97 imprimer sur cette machine ;";
constexpr std::array<std::string_view, 2> kRunItAsItself = {
    "si vous lui faites confiance, rendez son fichier ex\x82\x63utable",
    "(chmod +x) et lancez-le lui-m\x88me comme un programme.",
};
}  // namespace

void MemvMore::ReportHostRefusal(HostRefusal what) {
  PushCursor();
  screen_.grafik.DrawBox(10, 8, 5, 64, kUpperAttr, kFillAttr, kFillAttr, kSingleFrame, kWithShadow);
  screen_.grafik.WriteAt(what == HostRefusal::kPrint ? kRefusedPrint : kRefusedProgram, 11, 11,
                         kFillAttr);
  std::uint16_t row = 12;
  for (const std::string_view text : kRunItAsItself)
    screen_.grafik.WriteAt(text, row++, 11, kFillAttr);
  fonction_.WaitKeyOrClick();
  PopCursor();
}

}  // namespace viewer
