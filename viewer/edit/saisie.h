// Saisie: the one-line field editor. A field of at most 83 characters at a fixed place on the
// screen, of one of four kinds (any text, hexadecimal, numeric, yes/no letters), typed in
// insert or overwrite mode, and ended by Enter, Esc, an Alt key or one of the optional keys
// that the caller switches on by name before the call. A form moves from field to field by
// the field number that each ending hands back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "viewer/common/fixed_string.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"

namespace viewer {

// The optional editing keys, in the order of their names in Saisie::EditKeyNames.
enum class EditKey : std::uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kUp,
  kDown,
  kLeft,
  kRight,
  kBackspace,
  kDel,
};
inline constexpr std::size_t kEditKeyCount = 22;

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

  // Edits field `firstField` of `numFields`: maxLen cells at (row, column) in `attribute`,
  // starting from initText. `result` receives the text (cut to its room, less one place for
  // the terminator), `field` the field to go to next and `exitKey` what ended the editing:
  // 13 Enter, 27 Esc (the text given back is initText), a scan code for an F-key or an Alt
  // key, 0 for a field move.
  void EditField(std::uint16_t numFields, std::uint16_t firstField, std::uint16_t maxLen,
                 std::uint16_t row, std::uint16_t column, std::uint16_t attribute,
                 std::string_view initText, char mode, std::span<char> result, std::uint16_t& field,
                 std::uint16_t& exitKey, const FieldRecall* recall = nullptr);
  template <std::size_t N>
  void EditField(std::uint16_t numFields, std::uint16_t firstField, std::uint16_t maxLen,
                 std::uint16_t row, std::uint16_t column, std::uint16_t attribute,
                 std::string_view initText, char mode, FixedString<N>& result, std::uint16_t& field,
                 std::uint16_t& exitKey) {
    EditField(numFields, firstField, maxLen, row, column, attribute, initText, mode,
              std::span<char>(result.data(), N), field, exitKey);
  }

  void ClearEditKeys();
  void SaveEditKeys();
  void RestoreEditKeys();
  // Switches on the key whose name starts where `name` first occurs in EditKeyNames; a text
  // that first occurs anywhere else switches on nothing ("F" is F1, "F10" nothing).
  void EnableEditKey(std::string_view name);
  bool KeyEnabled(EditKey key) const { return keys_[static_cast<std::size_t>(key)]; }

  // TRUE while typed characters are inserted; every EditField starts in insert mode.
  bool InsertMode = false;

 private:
  struct Field;
  bool HandleExtendedKey(Field& f, std::uint16_t scan);
  bool HandleCharacter(Field& f, std::uint8_t ch);
  // Up and Down of a one-field form with a recall; FALSE when the key is not one.
  bool Recall(Field& f, std::uint16_t scan);
  // Ends the starting text's selection; with `clear` the text goes too.
  void Unselect(Field& f, bool clear);
  void Type(Field& f, std::uint8_t ch);
  void Backspace(Field& f);
  void Delete(Field& f);
  void PlaceCursor(const Field& f);
  void WriteBuffer(const Field& f);
  void WriteBlank(const Field& f, std::uint16_t position);

  Qvideo& qvideo_;
  Grafik& grafik_;
  std::array<bool, kEditKeyCount> keys_{};
  std::array<bool, kEditKeyCount> savedKeys_{};
};

}  // namespace viewer
