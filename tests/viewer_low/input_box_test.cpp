// The input box: its endings, the editing keys it lends the field for the call only, and the
// caller's own optional keys, which it puts back. Its layout on the screen is pinned by the
// printing dialog's golden screen.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "low_fixture.h"
#include "viewer/screen/key.h"

namespace viewer::testing {
namespace {

class InputBoxTest : public ::testing::Test {
 protected:
  // Runs the printing dialog's box over `keys`; a read past the last key fails the test.
  std::uint16_t Ask(FixedString<65>& text, std::vector<Key> keys) {
    std::size_t next = 0;
    s_.screen.qvideo.SetKeyReader([&] {
      if (next >= keys.size()) throw std::runtime_error("the box read past the last key");
      return keys[next++];
    });
    const Key ending = s_.dialogs.inputBox.InputBox(
        "Fichier \x85 Cr\x82"
        "er ?",
        74, 17, 40, text);
    EXPECT_EQ(next, keys.size()) << "keys left unread";
    // The ending key's code: 13 for Enter, 27 for Esc.
    return CodeOf(ending);
  }

  std::vector<bool> EnabledKeys() {
    std::vector<bool> keys;
    for (std::size_t k = 0; k < kEditKeyCount; ++k)
      keys.push_back(s_.dialogs.saisie.KeyEnabled(kOptionalEditKeys[k]));
    return keys;
  }

  LowModules s_;
};

const Key kEnter = Key::kEnter;
const Key kEsc = Key::kEsc;

TEST_F(InputBoxTest, EnterGivesTheEditedTextWithTheBoxsOwnKeys) {
  FixedString<65> text;
  text.Assign("ABC");
  // Home, Del and End work inside although the caller enabled none of them.
  s_.dialogs.saisie.ClearEditKeys();
  const std::uint16_t result =
      Ask(text, {Key::kHome, Key::kDel, Key::kEnd, CharacterKey('x'), kEnter});
  EXPECT_EQ(result, 13);
  EXPECT_EQ(text.View(), "BCX");
}

TEST_F(InputBoxTest, EscGivesBackTheTextAsItWas) {
  FixedString<65> text;
  text.Assign("AVANT.TXT");
  const std::uint16_t result = Ask(text, {CharacterKey('\b'), CharacterKey('Z'), kEsc});
  EXPECT_EQ(result, 27);
  EXPECT_EQ(text.View(), "AVANT.TXT");
}

TEST_F(InputBoxTest, TheCallersKeysAreOffInsideAndBackAfterwards) {
  s_.dialogs.saisie.ClearEditKeys();
  s_.dialogs.saisie.EnableEditKey("F1");
  s_.dialogs.saisie.EnableEditKey("PGUP");
  const std::vector<bool> before = EnabledKeys();
  FixedString<65> text;
  // F1 would end a field of the caller's; inside the box it does nothing.
  const std::uint16_t result = Ask(text, {Key::kF1, Key::kPgUp, CharacterKey('a'), kEnter});
  EXPECT_EQ(result, 13);
  EXPECT_EQ(text.View(), "A");
  EXPECT_EQ(EnabledKeys(), before);
}

}  // namespace
}  // namespace viewer::testing
