// Saisie: the field editor's kinds, keys, positions and endings, and the optional key names.
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/viewer_low/low_fixture.h"
#include "viewer/edit/saisie.h"
#include "viewer/screen/key.h"

namespace viewer::testing {
namespace {

Key Ch(char c) {
  return CharacterKey(static_cast<std::uint8_t>(c));
}
const Key kEnter = Ch('\r');
const Key kEsc = Ch('\x1B');
const Key kBks = Ch('\b');

constexpr std::uint16_t kRow = 5;
constexpr std::uint16_t kColumn = 10;
constexpr std::uint8_t kAttr = 0x1E;

// What the reader saw at each key read: the cursor's cell (1-based position in the field)
// and whether it showed as an underline (insert) or a block (overwrite).
struct CursorSeen {
  // 1 is the field's first cell, so with two characters in the field a cursor after the text is at
  // 3.
  int position;
  bool visible;
  // The first scan line of the cursor: 6 gives the underline, 1 the block.
  int startLine;
};

struct EditOutcome {
  std::string text;
  std::uint16_t exitKey = 0;  // the ending key's code: its character, or its scan code
  std::uint16_t field = 0;
  // One entry for each key read, taken before the key is handed over. Entry 0 is thus the state on
  // entry, and the last one the effect of all keys but the final one.
  std::vector<CursorSeen> cursors;
};

class SaisieTest : public ::testing::Test {
 protected:
  void SetUp() override { s_.screen.qvideo.ClearScreen(0x07); }

  // Runs EditField over `keys`; a read past the last key fails the test.
  EditOutcome Edit(char mode, std::uint16_t maxLen, std::string_view init, std::vector<Key> keys,
                   std::uint16_t numFields = 1, std::uint16_t firstField = 1,
                   std::size_t resultRoom = 90, const FieldRecall* recall = nullptr) {
    EditOutcome out;
    std::size_t next = 0;
    s_.screen.qvideo.SetKeyReader([&]() -> Key {
      const platform::ScreenSnapshot snap = s_.Snapshot();
      out.cursors.push_back(
          {snap.cursorColumn + 1 - kColumn + 1, snap.cursorVisible, snap.cursorStart});
      if (next >= keys.size()) throw std::runtime_error("the editor read past the last key");
      return keys[next++];
    });
    std::vector<char> result(resultRoom, 'z');
    const Saisie::Ending ending = s_.dialogs.saisie.EditField(
        numFields, firstField, maxLen, kRow, kColumn, kAttr, init, mode, result, recall);
    out.field = ending.field;
    out.exitKey = CodeOf(ending.exitKey);
    out.text.assign(result.data(), strnlen(result.data(), result.size()));
    EXPECT_EQ(next, keys.size()) << "keys left unread";
    return out;
  }

  void Enable(std::initializer_list<std::string_view> names) {
    s_.dialogs.saisie.ClearEditKeys();
    for (auto name : names) s_.dialogs.saisie.EnableEditKey(name);
  }

  std::string FieldCells(int count) {
    std::string cells;
    for (int i = 0; i < count; ++i) cells += static_cast<char>(s_.Char(kRow, kColumn + i));
    return cells;
  }

  LowModules s_;
};

// ---- Typing, moving and deleting: the text that comes out, and where the cursor stood when
// the last key (the one that ended the field) was read.
struct TypingCase {
  const char* name;
  // 'A' and 'H' turn typed letters into capitals, 'a' and 'h' keep them. 'H' takes hex digits and
  // blanks, 'N' signs, point and digits, 'O' the letters N and O. Kind 'O' also ignores Backspace
  // when it is enabled: n, O, Backspace leaves "nO".
  char mode;
  std::uint16_t maxLen;
  // Shown as it is, without a change of case: "ab" with a typed c gives "abC" in kind 'A'. Editing
  // starts after this text.
  const char* init;
  std::vector<std::string_view> enabled;
  std::vector<Key> keys;  // Enter is added at the end
  const char* text;
  // Where the cursor stood when Enter was read. A full field has no place after its text, so the
  // cursor then stays on the last character.
  int positionAtEnd;
};

// Takes Edit and the modules from SaisieTest and adds the parameter, so that one body can run the
// whole table.
class SaisieTyping : public SaisieTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(SaisieTyping, GivesTheTextAndCursor) {
  const TypingCase& c = GetParam();
  s_.dialogs.saisie.ClearEditKeys();
  for (auto name : c.enabled) s_.dialogs.saisie.EnableEditKey(name);
  std::vector<Key> keys = c.keys;
  keys.push_back(kEnter);
  const EditOutcome out = Edit(c.mode, c.maxLen, c.init, keys);
  EXPECT_EQ(out.text, c.text);
  EXPECT_EQ(out.exitKey, 13);
  EXPECT_EQ(out.field, 2);
  EXPECT_EQ(out.cursors.back().position, c.positionAtEnd);
}

// Ins is absent because it needs no enabling: the overwrite case uses it with this same list.
const std::vector<std::string_view> kAllMoves = {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"};

INSTANTIATE_TEST_SUITE_P(
    Table, SaisieTyping,
    ::testing::Values(
        TypingCase{"KindAUpperCasesTypedLettersOnly", 'A', 8, "ab", {}, {Ch('c')}, "abC", 4},
        TypingCase{"KindLowerAKeepsCase", 'a', 8, "ab", {}, {Ch('c')}, "abc", 4},
        TypingCase{"KindATakesAccentsAndBlanks",
                   'A',
                   8,
                   "",
                   {},
                   {Ch('\x82'), Ch(' '), Ch('\x7F')},
                   "\x82 \x7F",
                   4},
        TypingCase{"KindAIgnoresControls", 'A', 8, "", {}, {Ch('\x01'), Ch('\t'), Ch('x')}, "X", 2},
        TypingCase{"KindHUpperCasesAndIgnoresG",
                   'H',
                   8,
                   "",
                   {},
                   {Ch('f'), Ch('g'), Ch(' '), Ch('9')},
                   "F 9",
                   4},
        TypingCase{"KindLowerHKeepsCase", 'h', 8, "", {}, {Ch('f'), Ch('G'), Ch('A')}, "fA", 3},
        TypingCase{"KindNTakesSignsPointAndDigits",
                   'N',
                   8,
                   "",
                   {},
                   {Ch('-'), Ch('.'), Ch('x'), Ch('5'), Ch('+')},
                   "-.5+",
                   5},
        TypingCase{"KindOTakesOnlyNAndO",
                   'O',
                   8,
                   "",
                   kAllMoves,
                   {Ch('n'), Ch('x'), Ch('O'), Ch('y'), kBks},
                   "nO",
                   3},
        TypingCase{
            "InsertInsideTheText", 'a', 8, "abd", kAllMoves, {Key::kLeft, Ch('c')}, "abcd", 4},
        TypingCase{"InsertIntoAFullFieldDropsTheLast",
                   'A',
                   4,
                   "ABCD",
                   kAllMoves,
                   {Key::kHome, Ch('x')},
                   "XABC",
                   2},
        TypingCase{"OverwriteAfterIns",
                   'A',
                   8,
                   "ABCD",
                   kAllMoves,
                   {Key::kHome, Key::kRight, Key::kIns, Ch('x')},
                   "AXCD",
                   3},
        TypingCase{"TheLastPlaceIsReplacedAgainAndAgain",
                   'A',
                   3,
                   "",
                   {},
                   {Ch('a'), Ch('b'), Ch('c'), Ch('d'), Ch('e')},
                   "ABE",
                   3},
        TypingCase{"EndOnAFullFieldStandsOnTheLastCharacter",
                   'A',
                   3,
                   "ABC",
                   kAllMoves,
                   {Key::kHome, Key::kEnd, Ch('x')},
                   "ABX",
                   3},
        TypingCase{"EndAfterTheText", 'A', 8, "ABC", kAllMoves, {Key::kHome, Key::kEnd}, "ABC", 4},
        TypingCase{"RightStopsOneAfterTheText",
                   'A',
                   8,
                   "AB",
                   kAllMoves,
                   {Key::kHome, Key::kRight, Key::kRight, Key::kRight},
                   "AB",
                   3},
        TypingCase{"LeftStopsAtTheFirstPlace",
                   'A',
                   8,
                   "AB",
                   kAllMoves,
                   {Key::kLeft, Key::kLeft, Key::kLeft},
                   "AB",
                   1},
        TypingCase{"BackspaceAfterTheText", 'A', 8, "ABC", kAllMoves, {kBks}, "AB", 3},
        TypingCase{"BackspaceOnTheLastCharacterStays",
                   'A',
                   8,
                   "ABC",
                   kAllMoves,
                   {Key::kLeft, kBks},
                   "AB",
                   3},
        TypingCase{"BackspaceInsideMovesTheRestLeft",
                   'A',
                   8,
                   "ABC",
                   kAllMoves,
                   {Key::kLeft, Key::kLeft, kBks},
                   "BC",
                   1},
        TypingCase{"BackspaceAtTheStartDoesNothing",
                   'A',
                   8,
                   "ABC",
                   kAllMoves,
                   {Key::kHome, kBks},
                   "ABC",
                   1},
        TypingCase{
            "DeleteUnderTheCursor", 'A', 8, "ABC", kAllMoves, {Key::kHome, Key::kDel}, "BC", 1},
        TypingCase{
            "DeleteAfterTheTextDoesNothing", 'A', 8, "ABC", kAllMoves, {Key::kDel}, "ABC", 4},
        TypingCase{"OnlyHomeEnabledLeavesTheOtherKeysDead",
                   'A',
                   8,
                   "ABC",
                   {"HOME"},
                   {Key::kLeft, Key::kRight, Key::kDel, kBks, Key::kEnd, Key::kHome},
                   "ABC",
                   1},
        TypingCase{"AltZIsIgnored", 'A', 8, "", {}, {ExtendedKey(0x2C), Ch('q')}, "Q", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Endings: exit key and the field number handed back.
struct EndingCase {
  const char* name;
  char mode;
  std::vector<std::string_view> enabled;
  // Fields count from 1, and firstField is the one being edited. The editor uses both numbers to
  // work out the next field and to see whether a move is possible.
  std::uint16_t numFields, firstField;
  std::vector<Key> keys;
  // Enter gives 13 and the next field, Esc 27 and numFields + 1, a function or Alt key its scan
  // code and the same field. A move gives 0 and its target. Enter on field 3 of 3 gives 4 just as
  // Esc does, so a caller must look at the exit key to tell them apart.
  std::uint16_t exitKey, field;
  const char* text;
};

class SaisieEnding : public SaisieTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SaisieEnding, HandsBackKeyFieldAndText) {
  const EndingCase& c = GetParam();
  s_.dialogs.saisie.ClearEditKeys();
  for (auto name : c.enabled) s_.dialogs.saisie.EnableEditKey(name);
  const EditOutcome out = Edit(c.mode, 8, "ab", c.keys, c.numFields, c.firstField);
  EXPECT_EQ(out.exitKey, c.exitKey);
  EXPECT_EQ(out.field, c.field);
  EXPECT_EQ(out.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaisieEnding,
    ::testing::Values(
        EndingCase{"EnterGoesToTheNextField", 'A', {}, 3, 2, {Ch('x'), kEnter}, 13, 3, "abX"},
        EndingCase{"EscGivesBackTheInitialText", 'A', {}, 3, 2, {Ch('x'), kEsc}, 27, 4, "ab"},
        EndingCase{
            "AnEnabledFKeyKeepsTheField", 'A', {"F0"}, 3, 2, {Ch('x'), Key::kF10}, 0x44, 2, "abX"},
        EndingCase{"EveryFormOfTheFKey", 'A', {"F0"}, 3, 2, {Key::kShiftF10}, 0x5D, 2, "ab"},
        EndingCase{"CtrlAndAltForms", 'A', {"F1"}, 3, 2, {Key::kF2, Key::kAltF1}, 0x68, 2, "ab"},
        EndingCase{"F11NotEnabledByF1", 'A', {"F1"}, 1, 1, {Key::kF11, kEnter}, 13, 2, "ab"},
        EndingCase{"F12Forms", 'A', {"F12"}, 1, 1, {Key::kF11, Key::kCtrlF12}, 0x8A, 1, "ab"},
        EndingCase{"F10NameEnablesNothing", 'A', {"F10"}, 1, 1, {Key::kF10, kEnter}, 13, 2, "ab"},
        EndingCase{"AltXEndsWithoutAnyOptionalKey",
                   'A',
                   {},
                   3,
                   2,
                   {ExtendedKey(0x2C), Key::kAltX},
                   0x2D,
                   2,
                   "ab"},
        EndingCase{"AltQAndAltApostropheToo", 'a', {}, 1, 1, {Key::kAltApostrophe}, 0x28, 1, "ab"},
        EndingCase{"PgUpToTheFirstField", 'A', {"PGUP"}, 3, 2, {Key::kPgUp}, 0, 1, "ab"},
        EndingCase{
            "PgUpOnTheFirstFieldIsIgnored", 'A', {"PGUP"}, 3, 1, {Key::kPgUp, kEnter}, 13, 2, "ab"},
        EndingCase{"PgDnToTheLastField", 'A', {"PGDW"}, 3, 1, {Key::kPgDn}, 0, 3, "ab"},
        EndingCase{
            "PgDnOnTheLastFieldIsIgnored", 'A', {"PGDW"}, 3, 3, {Key::kPgDn, kEnter}, 13, 4, "ab"},
        EndingCase{"UpToThePreviousField", 'A', {"HAUT"}, 3, 3, {Key::kUp}, 0, 2, "ab"},
        EndingCase{
            "UpOnTheFirstFieldIsIgnored", 'A', {"HAUT"}, 3, 1, {Key::kUp, kEnter}, 13, 2, "ab"},
        EndingCase{"DownToTheNextField", 'A', {"BAS"}, 3, 1, {Key::kDown}, 0, 2, "ab"},
        EndingCase{
            "DownOnTheLastFieldIsIgnored", 'A', {"BAS"}, 3, 3, {Key::kDown, kEnter}, 13, 4, "ab"},
        EndingCase{"DisabledMovesDoNotEnd",
                   'A',
                   {},
                   3,
                   2,
                   {Key::kPgUp, Key::kPgDn, Key::kUp, Key::kDown, kEnter},
                   13,
                   3,
                   "ab"},
        EndingCase{"AnyOtherKindTakesNoCharacterNorEnterNorEsc",
                   'Z',
                   {},
                   1,
                   1,
                   {Ch('q'), kEnter, kEsc, Key::kAltX},
                   0x2D,
                   1,
                   "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaisieTest, ShowsTheInitialTextAndBlanksInTheFieldsAttribute) {
  for (int i = 0; i < 12; ++i) s_.PutCell(kRow, kColumn + i, 'z', 0x4F);
  const EditOutcome out = Edit('A', 8, "ab", {kEnter});
  EXPECT_EQ(FieldCells(10), "ab      zz");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s_.Attr(kRow, kColumn + i), kAttr) << i;
  EXPECT_EQ(s_.Attr(kRow, kColumn + 8), 0x4F) << "the field ends at maxLen";
  ASSERT_EQ(out.cursors.size(), 1u);
  EXPECT_EQ(out.cursors[0].position, 3);
  EXPECT_TRUE(out.cursors[0].visible);
  EXPECT_FALSE(s_.Snapshot().cursorVisible) << "hidden once the field ends";
}

TEST_F(SaisieTest, TheScreenFollowsInsertBackspaceAndDelete) {
  Enable({"GAUCHE", "BKS", "DEL", "HOME"});
  Edit('a', 8, "abcd", {Key::kLeft, Key::kLeft, kBks, Key::kDel, kEnter});
  EXPECT_EQ(FieldCells(8), "ad      ");
}

TEST_F(SaisieTest, InsCursorShapeFollowsTheModeEvenWithNoOptionalKey) {
  s_.dialogs.saisie.ClearEditKeys();
  const EditOutcome out = Edit('A', 8, "", {Key::kIns, Key::kIns, kEnter});
  ASSERT_EQ(out.cursors.size(), 3u);
  EXPECT_EQ(out.cursors[0].startLine, 6) << "insert: underline";
  EXPECT_EQ(out.cursors[1].startLine, 1) << "overwrite: block";
  EXPECT_EQ(out.cursors[2].startLine, 6);
  EXPECT_TRUE(s_.dialogs.saisie.InsertMode);
}

TEST_F(SaisieTest, AnInitialTextLongerThanTheFieldReturnsAtOnce) {
  // The key list is empty, so a single read would throw. The text comes back whole although the
  // field has 4 places, with exit key 0 and the field after the second.
  const EditOutcome out = Edit('A', 4, "abcdef", {}, 3, 2);
  EXPECT_EQ(out.text, "abcdef");
  EXPECT_EQ(out.exitKey, 0);
  EXPECT_EQ(out.field, 3);
}

TEST_F(SaisieTest, TheResultIsCutToItsRoom) {
  // Room for 4 means three characters and the terminating zero, even though the field itself could
  // show all six.
  const EditOutcome out = Edit('A', 8, "abcdef", {kEnter}, 1, 1, 4);
  EXPECT_EQ(out.text, "abc");
}

TEST_F(SaisieTest, TheResultMayBeTheInitialTextsOwnArray) {
  FixedString<65> text("ab");
  std::vector<Key> keys = {Ch('c'), kEsc};
  std::size_t next = 0;
  s_.screen.qvideo.SetKeyReader([&] { return keys[next++]; });
  const Saisie::Ending ending =
      s_.dialogs.saisie.EditField(1, 1, 10, kRow, kColumn, kAttr, text.View(), 'A', text);
  EXPECT_EQ(text.View(), "ab");
  EXPECT_EQ(CodeOf(ending.exitKey), 27);
}

struct NameCase {
  const char* name;
  std::optional<Key> enabled;
};

class EditKeyNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EditKeyNames, EnableTheKeyWhoseNameStartsThere) {
  LowModules s;
  s.dialogs.saisie.ClearEditKeys();
  s.dialogs.saisie.EnableEditKey(GetParam().name);
  for (std::size_t k = 0; k < kEditKeyCount; ++k) {
    const Key key = kOptionalEditKeys[k];
    EXPECT_EQ(s.dialogs.saisie.KeyEnabled(key), GetParam().enabled == key)
        << GetParam().name << " " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditKeyNames,
    ::testing::Values(
        NameCase{"F1", Key::kF1}, NameCase{"F", Key::kF1}, NameCase{"F9", Key::kF9},
        NameCase{"F0", Key::kF10}, NameCase{"F10", std::nullopt}, NameCase{"F11", Key::kF11},
        NameCase{"F12", Key::kF12}, NameCase{"H", Key::kHome}, NameCase{"HOME", Key::kHome},
        NameCase{"home", std::nullopt}, NameCase{"FIN", Key::kEnd}, NameCase{"PGUP", Key::kPgUp},
        NameCase{"PGDW", Key::kPgDn}, NameCase{"HAUT", Key::kUp}, NameCase{"AUT", std::nullopt},
        NameCase{"BAS", Key::kDown}, NameCase{"GAUCHE", Key::kLeft}, NameCase{"DROIT", Key::kRight},
        NameCase{"BKS", Key::kBackspace}, NameCase{"DEL", Key::kDel}, NameCase{"E", std::nullopt},
        NameCase{"", std::nullopt}),
    [](const auto& info) {
      std::string n = info.param.name;
      return n.empty() ? std::string("Empty") : n + "_" + std::to_string(info.index);
    });

TEST(EditKeySet, SaveAndRestoreKeepTheCallersKeys) {
  LowModules s;
  s.dialogs.saisie.ClearEditKeys();
  s.dialogs.saisie.EnableEditKey("F5");
  s.dialogs.saisie.SaveEditKeys();
  s.dialogs.saisie.ClearEditKeys();
  s.dialogs.saisie.EnableEditKey("DEL");
  EXPECT_FALSE(s.dialogs.saisie.KeyEnabled(Key::kF5));
  s.dialogs.saisie.RestoreEditKeys();
  EXPECT_TRUE(s.dialogs.saisie.KeyEnabled(Key::kF5));
  EXPECT_FALSE(s.dialogs.saisie.KeyEnabled(Key::kDel));
}

// ---- The recall of a one-field form: a starting text shown selected, and Up and Down over
// earlier texts.
struct RecallCase {
  const char* name;
  const char* init;
  std::vector<Key> keys;  // Enter is added at the end
  const char* text;
};

class SaisieRecall : public SaisieTest, public ::testing::WithParamInterface<RecallCase> {};

TEST_P(SaisieRecall, GivesTheText) {
  const RecallCase& c = GetParam();
  Enable({"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"});
  const std::vector<std::string> earlier = {"un", "deux", "trois"};
  const FieldRecall recall{earlier, true};
  std::vector<Key> keys = c.keys;
  keys.push_back(kEnter);
  const EditOutcome out = Edit('a', 20, c.init, keys, 1, 1, 90, &recall);
  EXPECT_EQ(out.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaisieRecall,
    ::testing::Values(
        RecallCase{"EnterTakesTheSelectedText", "trois", {}, "trois"},
        RecallCase{"TypingReplacesTheSelection", "trois", {Ch('x'), Ch('y')}, "xy"},
        RecallCase{"BackspaceClearsTheSelection", "trois", {kBks, Ch('a')}, "a"},
        RecallCase{"DelClearsTheSelection", "trois", {Key::kDel, Ch('b')}, "b"},
        RecallCase{"ACursorKeyKeepsTheTextForEditing", "trois", {Key::kLeft, Ch('x')}, "troixs"},
        RecallCase{"AfterTheSelectionBackspaceDeletesOne", "trois", {Key::kEnd, kBks}, "troi"},
        // The starting text is the newest entry: Up goes past it to the one before.
        RecallCase{"UpGivesTheEntryBeforeTheStartingOne", "trois", {Key::kUp}, "deux"},
        RecallCase{"UpStopsAtTheOldest", "trois", {Key::kUp, Key::kUp, Key::kUp, Key::kUp}, "un"},
        RecallCase{"DownPastTheNewestEmptiesTheField", "trois", {Key::kDown}, ""},
        RecallCase{"DownComesBack", "trois", {Key::kUp, Key::kUp, Key::kDown}, "deux"},
        // A recalled text is not selected: typing goes on after it.
        RecallCase{"ARecalledTextIsEditedWhereItEnds", "trois", {Key::kUp, Ch('!')}, "deux!"},
        // A starting text that is no entry is the place past the newest.
        RecallCase{"UpFromANewTextGivesTheNewest", "autre", {Key::kUp}, "trois"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaisieTest, TheSelectionShowsInItsOwnColourUntilItEnds) {
  Enable({"GAUCHE"});
  const std::vector<std::string> none;
  const FieldRecall recall{none, true, 0x4F};
  std::vector<std::uint8_t> seen;
  std::size_t next = 0;
  const std::vector<Key> keys = {Key::kLeft, kEnter};
  s_.screen.qvideo.SetKeyReader([&]() -> Key {
    seen.push_back(s_.Attr(kRow, kColumn));
    return keys[next++];
  });
  std::vector<char> result(90, 0);
  s_.dialogs.saisie.EditField(1, 1, 20, kRow, kColumn, kAttr, "rose", 'a', result, &recall);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{recall.selectionAttribute, kAttr}));
}

TEST_F(SaisieTest, UpAndDownOfAFormWithSeveralFieldsStillMoveBetweenThem) {
  Enable({"HAUT"});
  const std::vector<std::string> earlier = {"un"};
  const FieldRecall recall{earlier, true};
  const EditOutcome out = Edit('a', 20, "texte", {Key::kUp}, 3, 2, 90, &recall);
  EXPECT_EQ(out.text, "texte");
  EXPECT_EQ(out.field, 1);
  EXPECT_EQ(out.exitKey, 0);
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// ---- A character the PC cannot take: said under the field until the next key, which acts as
// usual; the text stays. A field of no known kind takes no character and says nothing.
struct UntypableCase {
  char mode;
  bool said;
};

class SaisieUntypable : public SaisieTest, public ::testing::WithParamInterface<UntypableCase> {};

TEST_P(SaisieUntypable, IsSaidUntilTheNextKeyAndTheTextStays) {
  const UntypableCase& c = GetParam();
  const std::string message = "Caract\x8Are absent de la page de code 437 : il n'est pas saisi.";
  s_.PutCell(kRow + 3, 1, '#', 0x07);  // a cell under the message, to be given back
  // Alt+X ends a field of any kind, the unknown one too.
  const std::vector<Key> keys = {Ch('1'), Key::kUntypable, Ch('0'), Key::kAltX};
  std::vector<std::string> messageRows;  // the message's row at each key read
  std::vector<int> cursorColumns;
  std::size_t next = 0;
  s_.screen.qvideo.SetKeyReader([&] {
    messageRows.push_back(s_.RowText(kRow + 3));
    cursorColumns.push_back(s_.Snapshot().cursorColumn + 1);
    return keys.at(next++);
  });
  std::vector<char> result(16, '\0');
  const Saisie::Ending ending =
      s_.dialogs.saisie.EditField(1, 1, 8, kRow, kColumn, kAttr, "", c.mode, result);
  EXPECT_EQ(ending.exitKey, Key::kAltX);
  // Every kind takes the digits except the yes/no letters' and the unknown one.
  const bool digits = c.mode != 'O' && c.mode != 'X';
  EXPECT_STREQ(result.data(), digits ? "10" : "");
  ASSERT_EQ(messageRows.size(), 4u);
  EXPECT_EQ(messageRows[1].find(message), std::string::npos) << "not before the character";
  EXPECT_EQ(messageRows[2].find(message) != std::string::npos, c.said) << messageRows[2];
  EXPECT_EQ(messageRows[3], messageRows[1]) << "the screen under it given back";
  EXPECT_EQ(messageRows[3][0], '#');
  // While it shows, the cursor stays in the field, after what was typed.
  EXPECT_EQ(cursorColumns[2], kColumn + (digits ? 1 : 0));
  EXPECT_EQ(FieldCells(3), digits ? "10 " : "   ");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaisieUntypable,
                         ::testing::Values(UntypableCase{'A', true}, UntypableCase{'a', true},
                                           UntypableCase{'H', true}, UntypableCase{'N', true},
                                           UntypableCase{'O', true}, UntypableCase{'X', false}),
                         [](const ::testing::TestParamInfo<UntypableCase>& info) {
                           return std::string(1, info.param.mode) +
                                  (info.param.mode >= 'a' ? "Lower" : "");
                         });

// A field on one of the screen's last rows has its message above it.
TEST_F(SaisieTest, TheMessageOfAFieldNearTheScreensEndIsAboveIt) {
  const std::vector<Key> keys = {Key::kUntypable, kEnter};
  std::string above;
  std::size_t next = 0;
  s_.screen.qvideo.SetKeyReader([&] {
    if (next == 1) above = s_.RowText(21);
    return keys.at(next++);
  });
  std::vector<char> result(16, '\0');
  s_.dialogs.saisie.EditField(1, 1, 8, 24, kColumn, kAttr, "", 'a', result);
  EXPECT_NE(above.find("absent de la page de code 437"), std::string::npos) << above;
}

}  // namespace
}  // namespace viewer::testing
