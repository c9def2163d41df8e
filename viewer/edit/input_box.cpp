#include "viewer/edit/input_box.h"

#include <algorithm>
#include <string>

namespace viewer {

namespace {
constexpr std::uint8_t kUpperAttr = 0x7F;
constexpr std::uint8_t kFillAttr = 0x70;
constexpr std::uint8_t kTitleRowAttr = 0x00;
constexpr std::uint8_t kTitleAttr = 0x0F;
constexpr std::uint8_t kEmptyFieldAttr = 0x0E;
constexpr std::uint8_t kTextAttr = 0x0F;
constexpr std::string_view kBoxKeys[] = {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"};
}  // namespace

MemvInputBox::MemvInputBox(Screen& screen, Saisie& saisie) : screen_(screen), saisie_(saisie) {}

Key MemvInputBox::InputBox(std::string_view title, std::uint16_t width, std::uint16_t row,
                           std::uint16_t centre, std::span<char> text, char kind,
                           const FieldRecall* recall) {
  title = title.substr(0, title.find('\0'));
  screen_.souris.SetPointerVisible(false);
  saisie_.SaveEditKeys();
  const auto left = static_cast<std::uint16_t>(centre - (width / 2 + 2));
  const auto fieldColumn = static_cast<std::uint16_t>(centre - width / 2);
  screen_.grafik.DrawBox(static_cast<std::uint16_t>(row - 1), left, 5,
                         static_cast<std::uint16_t>(width + 4), kUpperAttr, kFillAttr, kFillAttr, 1,
                         1);
  screen_.grafik.RepeatCharAt(' ', row, static_cast<std::uint16_t>(left + 1), kTitleRowAttr,
                              static_cast<std::uint16_t>(width + 2));
  screen_.grafik.WriteAt(title, row, static_cast<std::uint16_t>(centre - title.size() / 2),
                         kTitleAttr);
  screen_.grafik.RepeatCharAt(' ', static_cast<std::uint16_t>(row + 2), fieldColumn,
                              kEmptyFieldAttr, width);
  saisie_.ClearEditKeys();
  for (const std::string_view name : kBoxKeys) saisie_.EnableEditKey(name);
  // The text is both the field's start and its result; the editor copies it first.
  const std::string initial(text.begin(), std::find(text.begin(), text.end(), '\0'));
  const Saisie::Ending ending =
      saisie_.EditField(1, 1, width, static_cast<std::uint16_t>(row + 2), fieldColumn, kTextAttr,
                        initial, kind, text, recall);
  saisie_.RestoreEditKeys();
  screen_.souris.SetPointerVisible(true);
  return ending.exitKey;
}

}  // namespace viewer
