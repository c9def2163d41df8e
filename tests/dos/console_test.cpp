#include <array>
#include <string>

#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::DosTest;
using testing::FakeConsoleBios;

// A machine with the stand-in BIOS and an int 23h handler that counts its calls and returns
// with the carry flag as `end_program` says.
class DosConsole : public DosTest {
 protected:
  DosConsole() : machine_(Settings()), bios_(machine_) {
    machine_.Vectors().Set(0x23, Vector("test.int23", [this](Regs& regs) {
                             ++ctrlCCalls_;
                             regs.carry = endProgram_;
                           }));
  }
  platform::Dos& Dos() { return machine_.Dos(); }

  Machine machine_;
  FakeConsoleBios bios_;
  int ctrlCCalls_ = 0;
  bool endProgram_ = false;
};

TEST_F(DosConsole, OutputGoesByteForByteThroughTheTeletypeWithoutTranslation) {
  Dos().WriteConsole("a\nb\r\n\x82");
  EXPECT_EQ(Dos().Write(1, Bytes("[out]")).value, 5);
  EXPECT_EQ(Dos().Write(2, Bytes("[err]")).value, 5);
  EXPECT_EQ(bios_.screen, "a\nb\r\n\x82[out][err]");
}

TEST_F(DosConsole, ReadKeyNoEchoGivesExtendedKeysInTwoReadsAndCtrlCAsACharacter) {
  bios_.Type("x");
  bios_.TypeExtended(0x3B);
  bios_.Type("\x03");
  EXPECT_EQ(Dos().ReadKeyNoEcho(), 'x');
  EXPECT_EQ(Dos().ReadKeyNoEcho(), 0x00);
  EXPECT_EQ(Dos().InputStatus(), 0xFF) << "the scan code still waits";
  EXPECT_EQ(Dos().ReadKeyNoEcho(), 0x3B);
  EXPECT_EQ(Dos().ReadKeyNoEcho(), 0x03);
  EXPECT_EQ(ctrlCCalls_, 0);
  EXPECT_EQ(bios_.screen, "");
}

TEST_F(DosConsole, CheckedInputAnswersCtrlCThroughInt23AndGoesOn) {
  bios_.Type(
      "\x03"
      "a");
  EXPECT_EQ(Dos().ReadKeyWithEcho(), 'a');
  EXPECT_EQ(ctrlCCalls_, 1);
  EXPECT_EQ(bios_.screen, "^C\r\na");
  bios_.Type(
      "\x03"
      "b");
  EXPECT_EQ(Dos().ReadKeyChecked(), 'b');
  EXPECT_EQ(ctrlCCalls_, 2);
}

TEST_F(DosConsole, AnInt23HandlerReturningWithCarryEndsTheProgram) {
  endProgram_ = true;
  bios_.Type("\x03");
  try {
    Dos().ReadKeyChecked();
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.kind, 1);
  }
}

TEST(DosConsoleDefaults, DosOwnCtrlCHandlerEndsTheProgramAndBreakCheckingStartsOff) {
  Machine m;
  FakeConsoleBios bios(m);
  EXPECT_FALSE(m.Dos().BreakCheck());
  bios.Type("\x03");
  EXPECT_THROW(m.Dos().ReadKeyChecked(), ProgramExit);
}

TEST_F(DosConsole, InputStatusLooksWithoutTakingAndAnswersAWaitingCtrlC) {
  EXPECT_EQ(Dos().InputStatus(), 0x00);
  bios_.Type("k");
  EXPECT_EQ(Dos().InputStatus(), 0xFF);
  EXPECT_EQ(Dos().ReadKeyNoEcho(), 'k');
  bios_.Type("\x03");
  EXPECT_EQ(Dos().InputStatus(), 0x00);
  EXPECT_EQ(ctrlCCalls_, 1);
  EXPECT_TRUE(bios_.keys.empty());
}

TEST_F(DosConsole, OutputAnswersCtrlCOnlyWithBreakCheckingOn) {
  bios_.Type("\x03");
  Dos().WriteConsole("x");
  Dos().Write(1, Bytes("y"));
  EXPECT_EQ(ctrlCCalls_, 0);
  EXPECT_EQ(bios_.keys.size(), 1u) << "the Ctrl-C stays typed ahead";
  Dos().SetBreakCheck(true);
  EXPECT_TRUE(Dos().BreakCheck());
  Dos().WriteConsole("z");
  EXPECT_EQ(ctrlCCalls_, 1);
  EXPECT_TRUE(bios_.keys.empty());
  bios_.Type("\x03");
  Dos().Write(1, Bytes("w"));
  EXPECT_EQ(ctrlCCalls_, 2);
  EXPECT_EQ(bios_.screen, "xy^C\r\nz^C\r\nw");
  Dos().SetBreakCheck(false);
  EXPECT_FALSE(Dos().BreakCheck());
}

TEST_F(DosConsole, FlushKeyboardEmptiesTheTypeAheadThenRunsTheFunctionNamed) {
  bios_.Type("old");
  EXPECT_EQ(Dos().FlushKeyboard(0x0B), 0x00);
  EXPECT_TRUE(bios_.keys.empty()) << "0Bh is no function of 0Ch: it only empties";
  bios_.Type("old");
  bios_.TypeLater("n");
  EXPECT_EQ(Dos().FlushKeyboard(0x07), 'n');
  bios_.Type("old");
  EXPECT_EQ(Dos().FlushKeyboard(0x06), 0x00) << "direct input finds nothing after the flush";
  bios_.Type("old");
  bios_.TypeLater("e");
  EXPECT_EQ(Dos().FlushKeyboard(0x01), 'e');
  EXPECT_EQ(bios_.screen, "e");
  bios_.Type("old");
  bios_.TypeLater("ok\r");
  std::array<std::uint8_t, 8> line{8};
  EXPECT_EQ(Dos().FlushKeyboard(0x0A, line), 0x00);
  EXPECT_EQ(line[1], 2);
  EXPECT_EQ(line[2], 'o');
}

TEST_F(DosConsole, FlushKeyboardForgetsAHalfReadExtendedKey) {
  bios_.TypeExtended(0x48);
  EXPECT_EQ(Dos().ReadKeyNoEcho(), 0x00);
  Dos().FlushKeyboard(0x00);
  EXPECT_EQ(Dos().InputStatus(), 0x00);
}

TEST_F(DosConsole, BufferedInputEditsALineWithinItsRoom) {
  bios_.Type("abc\bd\r");
  std::array<std::uint8_t, 10> line{10};
  Dos().BufferedInput(line);
  EXPECT_EQ(line[1], 3);
  EXPECT_EQ(std::string(line.begin() + 2, line.begin() + 6), "abd\r");
  EXPECT_EQ(bios_.screen, "abc\b \bd\r");

  bios_.screen.clear();
  bios_.Type("xyz\r");
  std::array<std::uint8_t, 10> small{3};
  Dos().BufferedInput(small);
  EXPECT_EQ(small[1], 2) << "room 3 holds two characters and the CR";
  EXPECT_EQ(std::string(small.begin() + 2, small.begin() + 5), "xy\r");
  EXPECT_EQ(bios_.screen, "xy\a\r");
}

TEST_F(DosConsole, ReadingConHandsOutOneEditedLineWithCrLf) {
  bios_.Type("hi\r");
  std::array<std::uint8_t, 3> part{};
  ASSERT_EQ(Dos().Read(0, part).value, 3);
  EXPECT_EQ(std::string(part.begin(), part.end()), "hi\r");
  ASSERT_EQ(Dos().Read(0, part).value, 1);
  EXPECT_EQ(part[0], '\n');
  EXPECT_EQ(bios_.screen, "hi\r\n");
  EXPECT_EQ(bios_.reads, 3);
}

TEST_F(DosConsole, DirectConsoleInputNeverWaits) {
  EXPECT_EQ(Dos().DirectConsoleInput(), std::nullopt);
  bios_.Type("\x03");
  EXPECT_EQ(Dos().DirectConsoleInput(), 0x03);
  EXPECT_EQ(ctrlCCalls_, 0);
}

}  // namespace
}  // namespace platform
