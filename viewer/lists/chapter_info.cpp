// The information box of the chapter on screen: title, author, date, number of lines and
// whether it may be printed; with a note chapter, the question whether to show it.
#include "viewer/lists/memv_lists.h"

#include <cstdio>

namespace viewer {
namespace {

constexpr std::uint8_t kLabel = 0x70;
constexpr std::uint8_t kValue = 0x7F;
constexpr std::uint16_t kAnswerRow = 13;
constexpr std::uint16_t kYesColumn = 68;
constexpr std::uint16_t kNoColumn = 72;

// The number right-aligned in 6 characters (longer numbers take the room they need).
FixedString<12> LineCountText(std::uint32_t n) {
  char text[12];
  std::snprintf(text, sizeof text, "%6u", static_cast<unsigned>(n));
  return FixedString<12>(text);
}

}  // namespace

bool MemvLists::ChapterInfo() {
  const ChapterDescriptor& c = page_.Current().chapter;
  SaveScreen();
  screen_.grafik.DrawBox(10, 3, 5, 74, 0x7F, 0x7F, 0x70, 1, 1);
  screen_.grafik.WriteAt("Titre  :", 11, 5, kLabel);
  screen_.grafik.WriteAt("Auteur :", 12, 5, kLabel);
  screen_.grafik.WriteAt("Date :", 12, 55, kLabel);
  screen_.grafik.WriteAt("Nombre de lignes", 13, 5, kLabel);
  screen_.grafik.WriteAt("Imprimable", 13, 29, kLabel);
  const bool hasNote = !c.note.Empty();
  if (hasNote) screen_.grafik.WriteAt("Infos suppl\x82mentaires [O]/[N]", 13, 45, kLabel);
  screen_.grafik.WriteAt(c.title.View(), 11, 14, kValue);
  screen_.grafik.WriteAt(c.author.View(), 12, 14, kValue);
  screen_.grafik.WriteAt(c.date.View(), 12, 64, kValue);
  screen_.grafik.WriteAt(LineCountText(page_.Current().view.lineCount).View(), 13, 22, kValue);
  screen_.grafik.WriteAt(c.printAllowed ? "Oui" : "Non", 13, 40, kValue);
  bool showNote = false;
  if (hasNote) {
    const char answer = dialogs_.fonction.AskChoice(kAnswerRow, kYesColumn, kAnswerRow, kNoColumn,
                                                    0x7F, 0x70, 'O', 'N');
    showNote = Fonction::UpperCase(answer) == 'O';
    screen_.grafik.WriteAt("O", kAnswerRow, kYesColumn, 0x7F);
  } else {
    dialogs_.fonction.WaitKeyOrClick();
  }
  RestoreScreen();
  return showNote;
}

}  // namespace viewer
