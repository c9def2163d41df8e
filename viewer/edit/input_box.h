// The input box of the dialog services: one line of text asked for in a framed box with a
// title row and a single edit field, handed to Saisie with a fixed set of editing keys for
// the time of the call. It lives above the line editor it drives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "viewer/common/fixed_string.h"
#include "viewer/edit/saisie.h"
#include "viewer/screen/screen.h"

namespace viewer {

class MemvInputBox {
 public:
  MemvInputBox(Screen& screen, Saisie& saisie);
  MemvInputBox(const MemvInputBox&) = delete;
  MemvInputBox& operator=(const MemvInputBox&) = delete;

  // A box on rows row - 1 .. row + 3 around a field of `width` cells centred on `centre`;
  // `text` is edited in place (Esc gives it back as it was); the key that ended the editing
  // (Enter, Esc) is returned. The box stays on the screen for the caller to
  // remove; the caller's optional editing keys are put back. `kind` is the field's kind
  // (Saisie): "A" upper-cases what is typed, "a" keeps it as typed. With `recall`, Up and
  // Down bring back earlier texts (FieldRecall).
  Key InputBox(std::string_view title, std::uint16_t width, std::uint16_t row, std::uint16_t centre,
               std::span<char> text, char kind = 'A', const FieldRecall* recall = nullptr);
  template <std::size_t N>
  Key InputBox(std::string_view title, std::uint16_t width, std::uint16_t row, std::uint16_t centre,
               FixedString<N>& text, char kind = 'A', const FieldRecall* recall = nullptr) {
    return InputBox(title, width, row, centre, std::span<char>(text.data(), N), kind, recall);
  }

 private:
  Screen& screen_;
  Saisie& saisie_;
};

}  // namespace viewer
