// Saisie: the one-line field editor. A field of at most 83 characters at a fixed place on the
// screen, of one of four kinds (any text, hexadecimal, numeric, yes/no letters), typed in
// insert or overwrite mode, and ended by Enter, Esc, an Alt key or one of the optional keys
// that the caller switches on by name before the call. A form moves from field to field by
// the field number that each ending hands back. A character typed that the PC cannot take
// (Key::kUntypable) is said in a message under the field until the next key, which then acts
// as usual: the text typed so far stays as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "viewer/common/fixed_string.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/key.h"
#include "viewer/screen/qvideo.h"

namespace viewer {

// The optional editing keys, in the order of their names in Saisie::EditKeyNames. A function
// key stands for all four of its forms (alone, with Shift, Ctrl or Alt).
inline constexpr std::size_t kEditKeyCount = 22;
inline constexpr std::array<Key, kEditKeyCount> kOptionalEditKeys = {
    Key::kF1,   Key::kF2,    Key::kF3,        Key::kF4,   Key::kF5,  Key::kF6,
    Key::kF7,   Key::kF8,    Key::kF9,        Key::kF10,  Key::kF11, Key::kF12,
    Key::kHome, Key::kEnd,   Key::kPgUp,      Key::kPgDn, Key::kUp,  Key::kDown,
    Key::kLeft, Key::kRight, Key::kBackspace, Key::kDel,
};

// Earlier texts a one-field form brings back. Up and Down, which move to no other field
// there, walk them (Up the older, Down the newer, past the newest an empty field), each
// brought back with the cursor after it. With `startSelected` the starting text shows
// selected: the first character typed replaces it, Backspace or Del clears it, Enter takes
// it as it is, a cursor key keeps it for editing. The selection shows in its own colour,
// bright white on blue unless the caller chooses another: it stands out of a field on black
// and of a box on grey alike.
struct FieldRecall {
  std::span<const std::string> entries;  // oldest first
  bool startSelected = false;
  std::uint8_t selectionAttribute = 0x1F;
};

class Saisie {
 public:
  // Where each optional key's name starts; F10 is named "F0".
  static constexpr std::string_view EditKeyNames =
      "F1F2F3F4F5F6F7F8F9F0F11F12HOMEFINPGUPPGDWHAUTBASGAUCHEDROITBKSDEL";
  // The edit buffer's room; a field holds at most kBufferChars - 1 characters.
  static constexpr std::size_t kBufferChars = 84;
  static constexpr std::uint16_t kLongestField = 83;

  Saisie(Qvideo& qvideo, Grafik& grafik);
  Saisie(const Saisie&) = delete;
  Saisie& operator=(const Saisie&) = delete;

  // How an editing ended: the field to go to next, and the key that ended it: Enter, Esc (the
  // text given back is initText), an F-key in any form or an Alt key, or Key::kNone for a
  // move to another field.
  struct Ending {
    std::uint16_t field = 0;
    Key exitKey = Key::kNone;
  };

  // Edits field `firstField` of `numFields`: maxLen cells at (row, column) in `attribute`,
  // starting from initText. `result` receives the text (cut to its room, less one place for
  // the terminator). With `recall`, a one-field form brings back earlier texts (FieldRecall).
  Ending EditField(std::uint16_t numFields, std::uint16_t firstField, std::uint16_t maxLen,
                   std::uint16_t row, std::uint16_t column, std::uint16_t attribute,
                   std::string_view initText, char mode, std::span<char> result,
                   const FieldRecall* recall = nullptr);
  template <std::size_t N>
  Ending EditField(std::uint16_t numFields, std::uint16_t firstField, std::uint16_t maxLen,
                   std::uint16_t row, std::uint16_t column, std::uint16_t attribute,
                   std::string_view initText, char mode, FixedString<N>& result) {
    return EditField(numFields, firstField, maxLen, row, column, attribute, initText, mode,
                     std::span<char>(result.data(), N));
  }

  void ClearEditKeys();
  void SaveEditKeys();
  void RestoreEditKeys();
  // Switches on the key whose name starts where `name` first occurs in EditKeyNames; a text
  // that first occurs anywhere else switches on nothing ("F" is F1, "F10" nothing).
  void EnableEditKey(std::string_view name);
  // Whether the optional key `key` is on (a function key in any of its forms); FALSE for a key
  // that is not optional.
  bool KeyEnabled(Key key) const;

  // TRUE while typed characters are inserted; every EditField starts in insert mode.
  bool InsertMode = false;

 private:
  struct Field;
  bool HandleExtendedKey(Field& f, Key key);
  bool HandleCharacter(Field& f, std::uint8_t ch);
  // Up and Down of a one-field form with a recall; FALSE when the key is not one.
  bool Recall(Field& f, Key key);
  // Ends the starting text's selection; with `clear` the text goes too.
  void Unselect(Field& f, bool clear);
  void Type(Field& f, std::uint8_t ch);
  void Backspace(Field& f);
  void Delete(Field& f);
  // The message for a character the field cannot take, in a box under the field (over it on
  // the screen's last rows), the screen below saved; and the screen given back.
  void ShowUntypableMessage(Field& f);
  void HideMessage(Field& f);
  void PlaceCursor(const Field& f);
  void WriteBuffer(const Field& f);
  void WriteBlank(const Field& f, std::uint16_t position);

  Qvideo& qvideo_;
  Grafik& grafik_;
  std::array<bool, kEditKeyCount> keys_{};
  std::array<bool, kEditKeyCount> savedKeys_{};
  ScreenImage underMessage_{};  // the screen under the untypable character's message
};

}  // namespace viewer
