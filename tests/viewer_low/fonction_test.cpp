// Fonction: keyboard waits, the two-letter question, tick delays and upper-casing.
#include "tests/viewer_low/low_fixture.h"
#include "viewer/screen/key.h"

namespace viewer::testing {
namespace {

using platform::Milliseconds;
using platform::Time;

class FonctionTest : public ::testing::Test {
 protected:
  // Keys the user typed before the call: already in the BIOS buffer when it starts.
  void TypeAhead(std::uint8_t character, std::uint8_t scan) {
    s_.machine.Keyboard().Type(platform::KeyStroke{character, scan, 0});
    s_.machine.Work(Milliseconds(1));  // the keyboard interrupt takes it into the buffer
  }
  // A key typed just after the call begins, once its first flush is done.
  void TypeSoon(std::uint8_t character, std::uint8_t scan) {
    s_.TypeAt(s_.machine.Now() + Milliseconds(10), character, scan);
  }
  bool BufferEmpty() {
    platform::Regs regs;
    regs.SetAh(0x01);
    s_.machine.Int(0x16, regs);
    return regs.zero;
  }
  std::uint16_t NextKey() {
    platform::Regs regs;
    regs.SetAh(0x00);
    s_.machine.Int(0x16, regs);
    return regs.ax;
  }
  LowModules s_;
};

TEST_F(FonctionTest, KeyAvailableDropsCtrlCAndLeavesTheNextKeyWaiting) {
  TypeAhead(0x03, 0x2E);
  TypeAhead('a', 0x1E);
  EXPECT_TRUE(s_.fonction.KeyAvailable());
  EXPECT_EQ(NextKey(), 0x1E61);
  EXPECT_TRUE(BufferEmpty());
}

TEST_F(FonctionTest, KeyAvailableWithOnlyCtrlCWaitingEmptiesTheBuffer) {
  TypeAhead(0x03, 0x2E);
  TypeAhead(0x03, 0x2E);
  TypeAhead(0x03, 0x2E);
  EXPECT_FALSE(s_.fonction.KeyAvailable());
  EXPECT_TRUE(BufferEmpty());
}

TEST_F(FonctionTest, KeyAvailableIsFalseOnAnEmptyBufferAndTakesNothing) {
  EXPECT_FALSE(s_.fonction.KeyAvailable());
  TypeAhead(0x00, 0x3B);
  EXPECT_TRUE(s_.fonction.KeyAvailable());
  EXPECT_TRUE(s_.fonction.KeyAvailable());
  EXPECT_EQ(NextKey(), 0x3B00);
}

TEST_F(FonctionTest, FlushKeyboardEmptiesTheTypeAheadBuffer) {
  TypeAhead('a', 0x1E);
  TypeAhead('b', 0x30);
  s_.fonction.FlushKeyboard();
  EXPECT_TRUE(BufferEmpty());
}

TEST_F(FonctionTest, WaitKeyOrClickIgnoresTypedAheadKeysAndSwallowsItsOwn) {
  TypeAhead('x', 0x2D);
  const Time later = s_.machine.Now() + Milliseconds(500);
  s_.TypeAt(later, 'y', 0x15);
  s_.fonction.WaitKeyOrClick();
  EXPECT_GE(s_.machine.Now(), later);
  EXPECT_TRUE(BufferEmpty()) << "the key that ended the wait is not seen by the next reader";
}

TEST_F(FonctionTest, WaitKeyOrClickIsNotEndedByCtrlC) {
  const Time start = s_.machine.Now();
  s_.TypeAt(start + Milliseconds(100), 0x03, 0x2E);
  s_.TypeAt(start + Milliseconds(300), CodeOf(Key::kEnter), 0x1C);
  s_.fonction.WaitKeyOrClick();
  EXPECT_GE(s_.machine.Now(), start + Milliseconds(300));
}

TEST_F(FonctionTest, WaitKeyOrClickShowsAHiddenPointerMeanwhileAndHidesItAfter) {
  s_.StartMouse();
  s_.screen.souris.ShowPointer();
  s_.screen.souris.HidePointer();
  bool shownDuringWait = false;
  const Time start = s_.machine.Now();
  // Looks at the screen while the wait runs: the clock event fires inside the wait.
  s_.machine.Clock().Schedule(start + Milliseconds(100),
                              [&](Time) { shownDuringWait = s_.Snapshot().pointerVisible; });
  s_.TypeAt(start + Milliseconds(200), ' ', 0x39);
  s_.fonction.WaitKeyOrClick();
  EXPECT_TRUE(shownDuringWait);
  EXPECT_FALSE(s_.screen.souris.PointerVisible);
  EXPECT_FALSE(s_.Snapshot().pointerVisible);
}

TEST_F(FonctionTest, WaitKeyOrClickEndsOnAClickAfterTheRelease) {
  s_.StartMouse();
  s_.screen.souris.ShowPointer();
  const Time start = s_.machine.Now();
  s_.ClickAt(start + Milliseconds(100), 40, 12, platform::button::kRight);
  s_.fonction.WaitKeyOrClick();
  EXPECT_GE(s_.machine.Now(), start + Milliseconds(180)) << "returns once the button is up";
  EXPECT_TRUE(s_.screen.souris.PointerVisible);
  EXPECT_EQ(s_.screen.souris.LastRead().x, 320);
}

// The quit question: "O" at (14, 32), "N" at (14, 44).
class AskChoiceTest : public FonctionTest {
 protected:
  void SetUp() override {
    s_.screen.qvideo.ClearScreen(0x70);
    s_.screen.grafik.WriteAt("O", 14, 32, 0x70);
    s_.screen.grafik.WriteAt("N", 14, 44, 0x70);
  }
  char Ask() { return s_.fonction.AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N'); }
};

struct ChoiceByKey {
  const char* name;
  std::uint8_t character, scan;
  char answer;
  std::uint8_t attrO, attrN;  // 0x70 when left as drawn
};

class AskChoiceByKeyTest : public AskChoiceTest,
                           public ::testing::WithParamInterface<ChoiceByKey> {};

TEST_P(AskChoiceByKeyTest, AnswersAndMarksTheChoice) {
  const ChoiceByKey c = GetParam();
  TypeSoon(c.character, c.scan);
  EXPECT_EQ(Ask(), c.answer);
  EXPECT_EQ(s_.Cell(14, 32), c.attrO << 8 | 'O');
  EXPECT_EQ(s_.Cell(14, 44), c.attrN << 8 | 'N');
  EXPECT_TRUE(BufferEmpty());
}

// A key that is neither letter also ends the question: it comes back upper-cased if it is a to z,
// and both letters keep 0x70. Callers therefore can't assume that the answer is one of their two
// letters.
INSTANTIATE_TEST_SUITE_P(Keys, AskChoiceByKeyTest,
                         ::testing::Values(ChoiceByKey{"LowerO", 'o', 0x18, 'O', 0x7F, 0x70},
                                           ChoiceByKey{"UpperO", 'O', 0x18, 'O', 0x7F, 0x70},
                                           ChoiceByKey{"LowerN", 'n', 0x31, 'N', 0x70, 0x7F},
                                           ChoiceByKey{"X", 'x', 0x2D, 'X', 0x70, 0x70},
                                           ChoiceByKey{"Enter", 0x0D, 0x1C, '\x0D', 0x70, 0x70},
                                           // The low byte alone counts: End's scan code 4Fh is "O".
                                           ChoiceByKey{"End", 0x00, 0x4F, 'O', 0x7F, 0x70},
                                           ChoiceByKey{"EAcute", 0x82, 0x00, '\x82', 0x70, 0x70}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AskChoiceTest, WorksByKeyboardWithoutAMouse) {
  LowModules noMouse(WithMouse(false));
  noMouse.screen.souris.MouseReset();
  noMouse.TypeAt(noMouse.machine.Now() + Milliseconds(10), 'n', 0x31);
  EXPECT_EQ(noMouse.fonction.AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N'), 'N');
}

TEST_F(AskChoiceTest, KeyTypedBeforeTheQuestionDoesNotAnswerIt) {
  TypeAhead('o', 0x18);
  s_.TypeAt(s_.machine.Now() + Milliseconds(100), 'n', 0x31);
  EXPECT_EQ(Ask(), 'N');
}

TEST_F(AskChoiceTest, ReturnsTheLettersAsTheCallerGaveThem) {
  TypeSoon('Y', 0x15);
  EXPECT_EQ(s_.fonction.AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'y', 'n'), 'y');
}

TEST_F(AskChoiceTest, LeftClickOnTheFirstLetterChoosesIt) {
  s_.StartMouse();
  s_.ClickAt(s_.machine.Now() + Milliseconds(50), 31, 13, platform::button::kLeft);
  EXPECT_EQ(Ask(), 'O');
  EXPECT_EQ(s_.Cell(14, 32), 0x7F00 | 'O');
  EXPECT_EQ(s_.Cell(14, 44), 0x7000 | 'N');
  EXPECT_FALSE(s_.screen.souris.LastRead().left) << "returns after the release";
}

TEST_F(AskChoiceTest, LeftClickOnTheSecondLetterChoosesIt) {
  s_.StartMouse();
  s_.ClickAt(s_.machine.Now() + Milliseconds(50), 43, 13, platform::button::kLeft);
  EXPECT_EQ(Ask(), 'N');
  EXPECT_EQ(s_.Cell(14, 44), 0x7F00 | 'N');
}

TEST_F(AskChoiceTest, RightClickAnywhereChoosesTheSecondLetter) {
  s_.StartMouse();
  s_.ClickAt(s_.machine.Now() + Milliseconds(50), 2, 2, platform::button::kRight);
  EXPECT_EQ(Ask(), 'N');
  EXPECT_EQ(s_.Cell(14, 44), 0x7F00 | 'N');
  EXPECT_EQ(s_.Cell(14, 32), 0x7000 | 'O');
}

TEST_F(AskChoiceTest, LeftClickElsewhereIsIgnoredAndTheWaitGoesOn) {
  s_.StartMouse();
  const Time start = s_.machine.Now();
  s_.ClickAt(start + Milliseconds(50), 32, 13, platform::button::kLeft);  // next to the "O"
  s_.TypeAt(start + Milliseconds(500), 'o', 0x18);
  EXPECT_EQ(Ask(), 'O');
  EXPECT_GE(s_.machine.Now(), start + Milliseconds(500));
}

TEST(AskChoiceSessionTest, QuitQuestionWaitsWithThePointerShownUntilTheReaderAnswers) {
  LowModules s;
  s.StartMouse();
  s.screen.souris.ShowPointer();
  s.screen.souris.HidePointer();
  char answer = 0;
  platform::HeadlessSession session(s.machine, s.frontend, [&](platform::Machine&) {
    s.screen.grafik.WriteAt("O", 14, 32, 0x70);
    s.screen.grafik.WriteAt("N", 14, 44, 0x70);
    answer = s.fonction.AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N');
  });
  session.RunUntilWaiting();
  ASSERT_FALSE(session.Finished());
  EXPECT_TRUE(s.Snapshot().pointerVisible);
  EXPECT_EQ(s.Cell(14, 32) & 0xFF, 'O');
  s.Type('o', 0x18);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_EQ(answer, 'O');
  EXPECT_EQ(s.Cell(14, 32), 0x7F00 | 'O');
  EXPECT_FALSE(s.Snapshot().pointerVisible);
}

TEST_F(AskChoiceTest, PointerIsPutBackAsItWas) {
  s_.StartMouse();
  s_.screen.souris.ShowPointer();
  s_.screen.souris.HidePointer();
  s_.ClickAt(s_.machine.Now() + Milliseconds(50), 2, 2, platform::button::kRight);
  Ask();
  EXPECT_FALSE(s_.screen.souris.PointerVisible);
  EXPECT_FALSE(s_.Snapshot().pointerVisible);
}

// Ticks counted by the BIOS time of day, which the tick hook chains to.
std::uint32_t BiosTicks(platform::Machine& machine) {
  return machine.Memory().Read32(platform::Memory::Linear(0x40, platform::bda::kTickCount));
}

TEST_F(FonctionTest, DelayLastsTicksToTicksPlusOnePeriods) {
  FailWaitsLongerThan(s_.machine, platform::Seconds(10));
  for (std::uint16_t ticks : {0, 1, 4, 18}) {
    // Start at an arbitrary point inside a tick period.
    s_.machine.Work(Milliseconds(17));
    const std::uint32_t before = BiosTicks(s_.machine);
    const Time start = s_.machine.Now();
    s_.fonction.Delay(ticks);
    const std::uint32_t elapsed = BiosTicks(s_.machine) - before;
    EXPECT_GE(elapsed, ticks) << ticks;
    EXPECT_LE(elapsed, ticks + 1u) << ticks;
    const double ms = platform::ToSeconds(s_.machine.Now() - start) * 1000;
    EXPECT_GE(ms, ticks * 54.9) << ticks;
    EXPECT_LE(ms, (ticks + 1) * 55.0) << ticks;
  }
}

TEST(UpperCaseTest, ConvertsOnlyAToZUpToTheFirstNul) {
  // The literal is split after \x82 because the 'c' that follows is a hex digit and would be read
  // as part of the escape.
  FixedString<20> text(
      "\x82"
      "cran \x85 voir");
  Fonction::UpperCase(text);
  EXPECT_EQ(text.View(),
            "\x82"
            "CRAN \x85 VOIR");

  char raw[8] = {'a', 'b', '\0', 'c', 'd', 'z', '{', '`'};
  // Only 'a' and 'b' change. The NUL at index 2 ends the text, so 'c', 'd' and 'z' behind it stay
  // lower-case, and the comparison takes an explicit length of 8 to look past it.
  Fonction::UpperCase(std::span<char>(raw));
  EXPECT_EQ(std::string_view(raw, 8), std::string_view("AB\0cdz{`", 8));

  FixedString<6> full("/cgaxy");  // no terminator: the whole array counts
  Fonction::UpperCase(full);
  EXPECT_EQ(full.View(), "/CGAXY");
}

}  // namespace
}  // namespace viewer::testing
