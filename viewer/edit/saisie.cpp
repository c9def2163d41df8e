#include "viewer/edit/saisie.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace viewer {

namespace {

// Where each key's name starts in EditKeyNames, in the order of kOptionalEditKeys.
constexpr std::array<std::size_t, kEditKeyCount> kNamePositions = {
    0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 23, 26, 30, 33, 37, 41, 45, 48, 54, 59, 62};

// Said for a character typed that the PC cannot take: the field keeps what it holds.
constexpr std::string_view kUntypableMessage =
    "Caract\x8Are absent de la page de code 437 : il n'est pas saisi.";
constexpr std::uint8_t kMessageFrameAttr = 0x7F;
constexpr std::uint8_t kMessageFillAttr = 0x70;
constexpr std::uint8_t kMessageTextAttr = 0x7C;
constexpr std::uint16_t kScreenRows = 25;

// The cursor's lines: an underline while inserting, a block while overwriting.
constexpr std::uint16_t kInsertStart = 6;
constexpr std::uint16_t kOverwriteStart = 1;
constexpr std::uint16_t kCursorEnd = 7;

bool IsHexDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether a field of kind `mode` takes the character typed, and Backspace.
bool Accepts(char mode, std::uint8_t c) {
  switch (mode) {
    case 'A':
    case 'a':
      return c >= 0x20;
    case 'H':
    case 'h':
      return c == ' ' || IsHexDigit(c);
    case 'N':
    case 'n':
      return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
    case 'O':
    case 'o':
      return c == 'N' || c == 'O' || c == 'n' || c == 'o';
    default:
      return false;
  }
}

bool IsKnownKind(char mode) {
  return std::string_view("AaHhNnOo").find(mode) != std::string_view::npos;
}

// A yes/no field takes no Backspace: its letter is changed by typing over it. In a field of one
// cell Type replaces the letter even in insert mode, since `pos` is not below maxLen.
bool BackspaceAllowed(char mode) {
  return IsKnownKind(mode) && mode != 'O' && mode != 'o';
}

std::uint8_t Upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 0x20) : c;
}

}  // namespace

// One call's field: where it is, its kind, the text being edited and the cursor in it.
struct Saisie::Field {
  std::uint16_t numFields, maxLen, row, column;
  std::uint8_t attribute;
  char mode;
  std::string initText;
  std::array<char, kBufferChars + 1> buffer{};
  std::uint16_t pos = 1;  // 1-based; maxLen + 1 ends the editing
  std::uint16_t field = 0;
  Key exitKey = Key::kNone;
  const FieldRecall* recall = nullptr;
  std::size_t recallAt = 0;  // the entry shown; entries.size() for the text being typed
  bool selected = false;
  bool messageShown = false;  // the untypable character's message is on the screen

  std::uint16_t Length() const { return static_cast<std::uint16_t>(std::strlen(buffer.data())); }
  std::string_view Text() const { return {buffer.data(), Length()}; }
  void SetText(std::string_view text) {
    buffer.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), kBufferChars), buffer.begin());
  }
  // End position: after the text, or on its last character when the text fills the field.
  std::uint16_t EndPosition() const {
    const std::uint16_t length = Length();
    return length >= maxLen ? length : static_cast<std::uint16_t>(length + 1);
  }
  void End(Key key) {
    exitKey = key;
    pos = static_cast<std::uint16_t>(maxLen + 1);
  }
};

Saisie::Saisie(Qvideo& qvideo, Grafik& grafik) : qvideo_(qvideo), grafik_(grafik) {}

void Saisie::ClearEditKeys() {
  keys_.fill(false);
}

void Saisie::SaveEditKeys() {
  savedKeys_ = keys_;
}

void Saisie::RestoreEditKeys() {
  keys_ = savedKeys_;
}

bool Saisie::KeyEnabled(Key key) const {
  // A function key in any form is the optional key of its number.
  if (const int n = AnyFormFunctionKeyNumber(key)) key = FunctionKey(n);
  const auto* it = std::find(kOptionalEditKeys.begin(), kOptionalEditKeys.end(), key);
  return it != kOptionalEditKeys.end() &&
         keys_[static_cast<std::size_t>(it - kOptionalEditKeys.begin())];
}

void Saisie::EnableEditKey(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  // An empty name would be found at position 0 and switch on F1.
  if (name.empty()) return;
  const std::size_t p = EditKeyNames.find(name);
  // Only the exact start of a name counts: "OME" is found at 27, inside HOME at 26, and switches
  // on nothing.
  const auto* it = std::find(kNamePositions.begin(), kNamePositions.end(), p);
  if (it != kNamePositions.end())
    keys_[static_cast<std::size_t>(it - kNamePositions.begin())] = true;
}

void Saisie::PlaceCursor(const Field& f) {
  qvideo_.SetCursorShape(InsertMode ? kInsertStart : kOverwriteStart, kCursorEnd);
  qvideo_.SetCursor(static_cast<std::uint16_t>(f.column + f.pos - 1), f.row);
}

void Saisie::WriteBuffer(const Field& f) {
  grafik_.WriteAt(f.Text(), f.row, f.column,
                  f.selected ? f.recall->selectionAttribute : f.attribute);
}

void Saisie::Unselect(Field& f, bool clear) {
  if (!f.selected) return;
  f.selected = false;
  if (clear) {
    f.SetText({});
    f.pos = 1;
    grafik_.RepeatCharAt(' ', f.row, f.column, f.attribute, f.maxLen);
  } else {
    WriteBuffer(f);
  }
}

bool Saisie::Recall(Field& f, Key key) {
  if (f.recall == nullptr || (key != Key::kUp && key != Key::kDown)) return false;
  const std::span<const std::string> entries = f.recall->entries;
  if (key == Key::kUp) {
    if (f.recallAt == 0) return true;
    --f.recallAt;
  } else {
    if (f.recallAt >= entries.size()) return true;
    ++f.recallAt;
  }
  f.selected = false;
  f.SetText(f.recallAt < entries.size() ? std::string_view(entries[f.recallAt])
                                        : std::string_view());
  grafik_.RepeatCharAt(' ', f.row, f.column, f.attribute, f.maxLen);
  WriteBuffer(f);
  f.pos = f.EndPosition();
  return true;
}

void Saisie::ShowUntypableMessage(Field& f) {
  qvideo_.CopyScreen(underMessage_, 0);
  f.messageShown = true;
  const auto width = static_cast<std::uint16_t>(kUntypableMessage.size() + 4);
  const auto left = static_cast<std::uint16_t>(40 - width / 2);
  // Its three rows and its shadow start two rows under the field, clear of the row below it
  // (an input box's lower frame); a field too near the screen's end has them above it.
  const auto top = static_cast<std::uint16_t>(f.row + 5 <= kScreenRows ? f.row + 2 : f.row - 4);
  grafik_.DrawBox(top, left, 3, width, kMessageFrameAttr, kMessageFillAttr, kMessageFillAttr, 1, 1);
  grafik_.WriteAt(kUntypableMessage, static_cast<std::uint16_t>(top + 1),
                  static_cast<std::uint16_t>(left + 2), kMessageTextAttr);
  PlaceCursor(f);
}

void Saisie::HideMessage(Field& f) {
  qvideo_.CopyScreen(underMessage_, 1);
  f.messageShown = false;
  PlaceCursor(f);
}

void Saisie::WriteBlank(const Field& f, std::uint16_t position) {
  grafik_.WriteAt(" ", f.row, static_cast<std::uint16_t>(f.column + position - 1), f.attribute);
}

Saisie::Ending Saisie::EditField(std::uint16_t numFields, std::uint16_t firstField,
                                 std::uint16_t maxLen, std::uint16_t row, std::uint16_t column,
                                 std::uint16_t attribute, std::string_view initText, char mode,
                                 std::span<char> result, const FieldRecall* recall) {
  // initText is taken by value: `result` may be the very array it came from.
  Field f{numFields,
          std::clamp<std::uint16_t>(maxLen, 1, kLongestField),
          row,
          column,
          static_cast<std::uint8_t>(attribute),
          mode,
          std::string(initText.substr(0, initText.find('\0')))};
  InsertMode = true;
  qvideo_.SetCursorShape(kInsertStart, kCursorEnd);
  f.field = firstField;
  f.exitKey = Key::kNone;
  if (recall != nullptr && numFields == 1) {
    f.recall = recall;
    f.recallAt = recall->entries.size();
    // The starting text is the newest entry when it was the last one taken: Up goes past it.
    if (!recall->entries.empty() && recall->entries.back() == f.initText) --f.recallAt;
    f.selected = recall->startSelected && !f.initText.empty();
  }
  grafik_.RepeatCharAt(' ', row, column, f.attribute, f.maxLen);
  if (!f.initText.empty()) {
    f.SetText(f.initText);
    WriteBuffer(f);
  }
  f.pos = f.EndPosition();
  if (f.pos <= f.maxLen) PlaceCursor(f);

  while (f.pos <= f.maxLen) {
    const Key key = qvideo_.ReadKeyCode();
    if (f.messageShown) HideMessage(f);
    if (key == Key::kUntypable) {
      // A field that takes no character at all has nothing to say about one.
      if (IsKnownKind(f.mode)) ShowUntypableMessage(f);
      continue;
    }
    const bool moved =
        IsExtended(key) ? HandleExtendedKey(f, key) : HandleCharacter(f, CodeOf(key));
    if (moved && f.pos <= f.maxLen) PlaceCursor(f);
  }

  qvideo_.SetCursor(column, row);
  if (f.Length() > 0) WriteBuffer(f);
  const std::size_t room = result.empty() ? 0 : result.size() - 1;
  std::fill(result.begin(), result.end(), '\0');
  const std::string_view text = f.Text();
  std::copy_n(text.begin(), std::min(text.size(), room), result.begin());
  qvideo_.HideCursor();
  return Ending{static_cast<std::uint16_t>(f.field + 1), f.exitKey};
}

// The field's extended keys; TRUE when the cursor is to be put in place afterwards.
bool Saisie::HandleExtendedKey(Field& f, Key key) {
  if (Recall(f, key)) return true;
  switch (key) {
    case Key::kDel:
      if (f.selected && KeyEnabled(Key::kDel)) {
        Unselect(f, true);
        return true;
      }
      break;
    case Key::kHome:
    case Key::kEnd:
    case Key::kLeft:
    case Key::kRight:
      Unselect(f, false);
      break;
    default:
      break;
  }
  if (AnyFormFunctionKeyNumber(key) != 0) {
    if (!KeyEnabled(key)) return false;
    f.field = static_cast<std::uint16_t>(f.field - 1);
    f.End(key);
    return false;
  }
  if (IsFieldEndingAlt(key)) {
    f.field = static_cast<std::uint16_t>(f.field - 1);
    f.End(key);
    return false;
  }
  switch (key) {
    case Key::kHome:
      if (!KeyEnabled(Key::kHome)) return false;
      f.pos = 1;
      return true;
    case Key::kEnd:
      if (!KeyEnabled(Key::kEnd)) return false;
      f.pos = f.EndPosition();
      return true;
    case Key::kPgUp:
      if (!KeyEnabled(Key::kPgUp) || f.field <= 1) return false;
      f.field = 0;
      f.End(Key::kNone);
      return false;
    case Key::kPgDn:
      if (!KeyEnabled(Key::kPgDn) || f.field >= f.numFields) return false;
      f.field = static_cast<std::uint16_t>(f.numFields - 1);
      f.End(Key::kNone);
      return false;
    case Key::kUp:
      if (!KeyEnabled(Key::kUp) || f.field <= 1) return false;
      f.field = static_cast<std::uint16_t>(f.field - 2);
      f.End(Key::kNone);
      return false;
    case Key::kDown:
      if (!KeyEnabled(Key::kDown) || f.field >= f.numFields) return false;
      f.End(Key::kNone);
      return false;
    case Key::kLeft:
      if (!KeyEnabled(Key::kLeft)) return false;
      if (f.pos > 1) --f.pos;
      return true;
    case Key::kRight:
      if (!KeyEnabled(Key::kRight)) return false;
      if (f.pos < f.maxLen && f.pos <= f.Length()) ++f.pos;
      return true;
    case Key::kIns:
      InsertMode = !InsertMode;
      return true;
    case Key::kDel:
      if (!KeyEnabled(Key::kDel)) return false;
      Delete(f);
      return true;
    default:
      return false;
  }
}

// Enter, Esc, Backspace and the characters the field's kind takes.
bool Saisie::HandleCharacter(Field& f, std::uint8_t ch) {
  if (!IsKnownKind(f.mode)) return false;
  const Key key = CharacterKey(ch);
  if (key == Key::kEnter) {
    f.End(Key::kEnter);
    return false;
  }
  if (key == Key::kEsc) {
    f.SetText(f.initText);
    f.field = f.numFields;
    f.End(Key::kEsc);
    return false;
  }
  if (key == Key::kBackspace) {
    if (!KeyEnabled(Key::kBackspace) || !BackspaceAllowed(f.mode)) return false;
    if (f.selected) {
      Unselect(f, true);
      return true;
    }
    Backspace(f);
    return true;
  }
  if (!Accepts(f.mode, ch)) return false;
  Unselect(f, true);
  if (f.mode == 'A' || f.mode == 'H') ch = Upper(ch);
  Type(f, ch);
  return true;
}

void Saisie::Type(Field& f, std::uint8_t ch) {
  const std::uint16_t length = f.Length();
  char* text = f.buffer.data();
  // Inserting needs a character under the cursor and a cell to its right; otherwise the code below
  // overwrites or appends.
  if (InsertMode && f.pos <= length && f.pos < f.maxLen) {
    std::uint16_t kept = length;
    if (kept >= f.maxLen) kept = static_cast<std::uint16_t>(f.maxLen - 1);  // the last one drops
    text[kept] = '\0';
    // With "ABCDE" in 5 cells, `pos` 2 and X typed, `kept` is 4: BCD moves one place right, and
    // the text becomes "AXBCD" with `pos` 3.
    std::memmove(text + f.pos, text + f.pos - 1, kept - (f.pos - 1));
    text[f.pos - 1] = static_cast<char>(ch);
    text[kept + 1] = '\0';
    WriteBuffer(f);
    ++f.pos;
    return;
  }
  text[f.pos - 1] = static_cast<char>(ch);
  if (f.pos > length) text[f.pos] = '\0';
  const char cell[2] = {static_cast<char>(ch), '\0'};
  grafik_.WriteAt(std::string_view(cell, 1), f.row,
                  static_cast<std::uint16_t>(f.column + f.pos - 1), f.attribute);
  // On the last cell the cursor stays, so typing on in a full field replaces its last character
  // and does not end the editing.
  if (f.pos < f.maxLen) ++f.pos;
}

void Saisie::Backspace(Field& f) {
  if (f.pos <= 1) return;
  const std::uint16_t length = f.Length();
  char* text = f.buffer.data();
  if (f.pos > length) {
    text[length - 1] = '\0';
    --f.pos;
    WriteBlank(f, f.pos);
  } else if (f.pos < length) {
    // Moves the characters from the cursor on, with their 00h, one place left: "ABCD" with `pos` 3
    // moves three bytes and becomes "ACD" with `pos` 2, and cell 4 is blanked.
    std::memmove(text + f.pos - 2, text + f.pos - 1, length - f.pos + 2);
    WriteBuffer(f);
    WriteBlank(f, length);
    --f.pos;
  } else {
    // The cursor is on the last character, as in a full field: that character goes and the cursor
    // stays. "ABCDE" in 5 cells becomes "ABCD" with `pos` still 5, now behind the text.
    text[length - 1] = '\0';
    WriteBlank(f, f.pos);
  }
}

void Saisie::Delete(Field& f) {
  const std::uint16_t length = f.Length();
  if (f.pos > length) return;
  char* text = f.buffer.data();
  // The count takes in the 00h: "ABCD" with `pos` 2 moves three bytes and gives "ACD", the cursor
  // staying where it is.
  std::memmove(text + f.pos - 1, text + f.pos, length - f.pos + 1);
  WriteBuffer(f);
  WriteBlank(f, length);
}

}  // namespace viewer
