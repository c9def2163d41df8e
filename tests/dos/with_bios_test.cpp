// DOS on the machine's own BIOS and devices: the console through the real teletype and
// keyboard services, the time of day through the BIOS timer tick, the date into the clock chip.
#include <string>

#include "platform/core/input_events.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/headless/headless.h"
#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

std::string TextRow(Machine& m, int row, int length) {
  std::string text;
  for (int column = 0; column < length; ++column) {
    text += static_cast<char>(
        m.Memory().Read8(0xB800, static_cast<std::uint16_t>((row * 80 + column) * 2)));
  }
  return text;
}

TEST(DosWithBios, ConsoleOutputLandsInTextMemoryThroughTheTeletype) {
  Machine m;
  m.Dos().WriteConsole("Bonjour\r\n");
  m.Dos().Write(1, testing::Bytes("ligne 2"));
  EXPECT_EQ(TextRow(m, 0, 7), "Bonjour");
  EXPECT_EQ(TextRow(m, 1, 7), "ligne 2");
  EXPECT_EQ(m.Memory().Read16(bda::kSegment, bda::kCursorPositions), 0x0107) << "row 1, column 7";
}

TEST(DosWithBios, KeysTypedComeThroughTheBiosKeyboardAndAFlushEmptiesIt) {
  Machine m;
  Dos& dos = m.Dos();
  m.Keyboard().Type({'x', 0x2D, 0});
  EXPECT_EQ(dos.ReadKeyNoEcho(), 'x');
  m.Keyboard().Type({0x00, 0x3B, 0});  // F1
  EXPECT_EQ(dos.ReadKeyNoEcho(), 0x00);
  EXPECT_EQ(dos.ReadKeyNoEcho(), 0x3B);
  for (const char c : std::string("abc"))
    m.Keyboard().Type({static_cast<std::uint8_t>(c), 0x1E, 0});
  m.Work(Microseconds(10));
  EXPECT_EQ(dos.InputStatus(), 0xFF);
  EXPECT_EQ(dos.FlushKeyboard(0x0B), 0x00);
  EXPECT_EQ(dos.InputStatus(), 0x00);
}

TEST(DosWithBios, AProgramWaitingForAKeyHandsTheTurnToTheHeadlessTest) {
  Machine m;
  HeadlessFrontend frontend;
  HeadlessSession session(m, frontend, [](Machine& machine) {
    machine.Dos().WriteConsole("?");
    machine.Dos().Terminate(machine.Dos().ReadKeyNoEcho());
  });
  session.RunUntilWaiting();
  EXPECT_FALSE(session.Finished());
  EXPECT_EQ(TextRow(m, 0, 1), "?");
  frontend.KeyAt(m.Now(), {'q', 0x10, 0});
  session.RunUntilWaiting();
  EXPECT_EQ(session.ExitCode(), 'q');
}

TEST(DosWithBios, CtrlCTypedEndsTheProgramThroughDosOwnHandler) {
  Machine m;
  m.Keyboard().Type({0x03, 0x2E, shift::kCtrl});
  try {
    m.Dos().ReadKeyChecked();
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.kind, 1);
  }
}

TEST(DosWithBios, CtrlBreakCountsAsCtrlCAtTheNextCheckUnlessTheProgramTookInt1B) {
  Machine m;
  int ctrlCCalls = 0;
  m.Dos().SetVector(0x23, Vector("test.int23", [&ctrlCCalls](Regs&) { ++ctrlCCalls; }));
  const KeyStroke ctrlBreak{0x00, 0x46, shift::kCtrl};
  m.Keyboard().Type(ctrlBreak);
  m.Work(Microseconds(10));
  EXPECT_EQ(m.Dos().InputStatus(), 0x00) << "the break's empty key goes with it";
  EXPECT_EQ(ctrlCCalls, 1);

  m.Dos().SetVector(0x1B, Vector("test.int1b", [](Regs&) {}));
  m.Keyboard().Type(ctrlBreak);
  m.Work(Microseconds(10));
  EXPECT_EQ(m.Dos().InputStatus(), 0xFF) << "the BIOS's empty key waits";
  EXPECT_EQ(ctrlCCalls, 1);
}

TEST(DosWithBios, TheTimeOfDayRunsWithTheEmulatedClock) {
  MachineSettings settings;
  settings.startTime = DateTime{2026, 12, 22, 8, 0, 0, 0};
  Machine m(settings);
  ASSERT_TRUE(m.Dos().SetTime(10, 0, 0, 0));
  for (int i = 0; i < 30'000; ++i) m.Work(Milliseconds(1));
  const DateTime now = m.Dos().GetDateTime();
  EXPECT_EQ(now.hour, 10);
  EXPECT_EQ(now.minute, 0);
  const int hundredths = now.second * 100 + now.hundredths;
  EXPECT_GE(hundredths, 2994);
  EXPECT_LE(hundredths, 3006);
}

TEST(DosWithBios, TheDateStartsFromTheClockChipAndASetDateGoesBackIntoIt) {
  MachineSettings settings;
  settings.startTime = DateTime{2001, 5, 6, 7, 8, 9, 0};
  Machine m(settings);
  const DateTime start = m.Dos().GetDateTime();
  EXPECT_EQ(start.year, 2001);
  EXPECT_EQ(start.month, 5);
  EXPECT_EQ(start.day, 6);
  EXPECT_EQ(start.hour, 7);
  EXPECT_EQ(start.minute, 8);

  ASSERT_TRUE(m.Dos().SetDate(2026, 12, 22));
  Regs regs;
  regs.SetAh(0x04);
  m.Int(0x1A, regs);
  EXPECT_FALSE(regs.carry);
  EXPECT_EQ(regs.cx, 0x2026);
  EXPECT_EQ(regs.dx, 0x1222);
}

}  // namespace
}  // namespace platform
