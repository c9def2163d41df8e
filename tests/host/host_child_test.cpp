// Host programs started through DOS's exec: they draw into the emulated text screen from the
// BIOS cursor on, get the keys typed on the emulated keyboard, and end with a status.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos/command_tail.h"
#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using testing::DosTest;
using testing::FakeConsoleBios;

constexpr std::uint16_t kText = 0xB800;

class HostChild : public DosTest {
 protected:
  // A shell script in the test directory that the host may execute.
  void WriteScript(const std::string& name, const std::string& body) const {
    WriteHostFile(name, "#!/bin/sh\n" + body + "\n");
    ::chmod((dir_ / name).c_str(), 0755);
  }
  static std::string Row(Machine& m, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      text += static_cast<char>(m.Memory().Read8(
          Memory::Linear(kText, static_cast<std::uint16_t>((row * 80 + column) * 2))));
    }
    return text;
  }
  static std::uint8_t Attribute(Machine& m, int row, int column) {
    return m.Memory().Read8(
        Memory::Linear(kText, static_cast<std::uint16_t>((row * 80 + column) * 2 + 1)));
  }
  static void PlaceCursor(Machine& m, int row, int column) {
    m.Memory().Write8(Memory::Linear(0x40, 0x50), static_cast<std::uint8_t>(column));
    m.Memory().Write8(Memory::Linear(0x40, 0x51), static_cast<std::uint8_t>(row));
  }
  static void Fill(Machine& m, int row, char c) {
    for (int column = 0; column < 80; ++column) {
      const auto at = Memory::Linear(kText, static_cast<std::uint16_t>((row * 80 + column) * 2));
      m.Memory().Write8(at, static_cast<std::uint8_t>(c));
      m.Memory().Write8(at + 1, 0x1E);
    }
  }
};

// The output starts at the cursor and the cells it does not reach keep what they had; the
// exit code comes back in the status.
TEST_F(HostChild, OutputIsDrawnFromTheCursorAndTheExitCodeComesBack) {
  WriteScript("PROG.SH", "printf 'Bonjour'; exit 3");
  Machine m(Settings());
  Fill(m, 4, '#');
  PlaceCursor(m, 4, 10);
  ASSERT_EQ(m.Dos().Exec("PROG.SH", ""), DosError::kNone);
  EXPECT_EQ(Row(m, 4), std::string(10, '#') + "Bonjour" + std::string(63, '#'));
  EXPECT_EQ(Attribute(m, 4, 9), 0x1E);
  EXPECT_EQ(Attribute(m, 4, 10), 0x07);
  EXPECT_EQ(m.Dos().ChildStatus(), 0x0003);
}

// A line fed at the bottom row scrolls the emulated screen, whatever was on it.
TEST_F(HostChild, ANewLineOnTheBottomRowScrollsTheScreen) {
  WriteScript("PROG.SH", "printf 'un\\ndeux'");
  Machine m(Settings());
  Fill(m, 0, 'A');
  Fill(m, 1, 'B');
  PlaceCursor(m, 24, 0);
  ASSERT_EQ(m.Dos().Exec("PROG.SH", ""), DosError::kNone);
  EXPECT_EQ(Row(m, 0), std::string(80, 'B'));
  EXPECT_EQ(Row(m, 23).substr(0, 3), "un ");
  EXPECT_EQ(Row(m, 24).substr(0, 5), "deux ");
}

// Terminal colours become the 16 PC colours, characters code page 437.
TEST_F(HostChild, ColoursAndCharactersBecomeThePcs) {
  WriteScript(
      "PROG.SH",
      "printf "
      "'\\033[31;44mR\\033[1;32mG\\033[0;7mI\\033[0;38;5;226mY\\033[0m\\303\\251\\342\\225\\224'");
  Machine m(Settings());
  PlaceCursor(m, 0, 0);
  ASSERT_EQ(m.Dos().Exec("PROG.SH", ""), DosError::kNone);
  EXPECT_EQ(Row(m, 0).substr(0, 4), "RGIY");
  EXPECT_EQ(Attribute(m, 0, 0), 0x14);  // red on blue
  EXPECT_EQ(Attribute(m, 0, 1), 0x1A);  // bold green: bright green
  EXPECT_EQ(Attribute(m, 0, 2), 0x70);  // reverse
  EXPECT_EQ(Attribute(m, 0, 3), 0x0E);  // a 256-colour yellow: the nearest, yellow
  EXPECT_EQ(static_cast<std::uint8_t>(Row(m, 0)[4]), 0x82);  // é
  EXPECT_EQ(static_cast<std::uint8_t>(Row(m, 0)[5]), 0xC9);  // ╔
}

// The tail's words are the program's arguments; the keys typed reach its terminal.
TEST_F(HostChild, ArgumentsAndKeysReachTheProgram) {
  WriteScript("PROG.SH", "for a; do printf '[%s]' \"$a\"; done; read k; printf 'lu:%s' \"$k\"");
  Machine m(Settings());
  FakeConsoleBios bios(m);
  bios.Type("xy\r");
  PlaceCursor(m, 0, 0);
  ASSERT_EQ(m.Dos().Exec("PROG.SH", "  un   deux\ttrois"), DosError::kNone);
  // The terminal echoes the keys; Enter ends the line.
  EXPECT_EQ(Row(m, 0).substr(0, 20), "[un][deux][trois]xy ");
  EXPECT_EQ(Row(m, 1).substr(0, 6), "lu:xy ");
}

// COMMAND.COM is DOS's own: no file needed, the tail after "/C" goes to the host's shell.
TEST_F(HostChild, TheInterpreterRunsTheCommandAfterSlashC) {
  Machine m(Settings());
  PlaceCursor(m, 2, 0);
  ASSERT_EQ(m.Dos().Exec("C:\\COMMAND.COM", "/C  echo Bonjour; exit 4"), DosError::kNone);
  EXPECT_EQ(Row(m, 2).substr(0, 8), "Bonjour ");
  EXPECT_EQ(m.Dos().ChildStatus(), 0x0004);
}

TEST_F(HostChild, AProgramKilledByASignalStillRan) {
  WriteScript("PROG.SH", "kill -9 $$");
  Machine m(Settings());
  ASSERT_EQ(m.Dos().Exec("PROG.SH", ""), DosError::kNone);
  EXPECT_EQ(m.Dos().ChildStatus(), 0x0109);
}

// A program that closes its terminal and goes on running is waited for at the pace of real
// time: emulated time moves as the clock on the wall does, not by a slice at every look.
TEST_F(HostChild, AProgramThatClosesItsTerminalIsWaitedForInRealTime) {
  WriteScript("PROG.SH", "exec </dev/null >/dev/null 2>&1; sleep 0.3");
  Machine m(Settings());
  const Time before = m.Now();
  ASSERT_EQ(m.Dos().Exec("PROG.SH", ""), DosError::kNone);
  const Time waited = m.Now() - before;
  EXPECT_GE(waited, Milliseconds(250));
  EXPECT_LT(waited, Seconds(5));
  EXPECT_EQ(m.Dos().ChildStatus(), 0x0000);
}

// Files that cannot start give the errors DOS gives.
TEST_F(HostChild, ProgramsThatCannotStartGiveADosError) {
  WriteHostFile("TEXTE.TXT", "du texte");
  WriteHostFile("SANS.SH", "#!/nulle/part/sh\necho x\n");
  ::chmod((dir_ / "SANS.SH").c_str(), 0755);
  Machine m(Settings());
  EXPECT_EQ(m.Dos().Exec("TEXTE.TXT", ""), DosError::kAccessDenied);
  EXPECT_EQ(m.Dos().Exec("SANS.SH", ""), DosError::kFileNotFound);  // its interpreter
  EXPECT_EQ(m.Dos().Exec("", ""), DosError::kFileNotFound);         // COMSPEC unset
}

TEST(HostChildTail, WordsAndInterpreterCommand) {
  EXPECT_EQ(TailWords(" a  b\tc "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(TailWords("   ").empty());
  EXPECT_EQ(InterpreterCommand("/C  DIR /W"), std::optional<std::string>("  DIR /W"));
  EXPECT_EQ(InterpreterCommand("  /c ls"), std::optional<std::string>(" ls"));
  EXPECT_EQ(InterpreterCommand("/C"), std::optional<std::string>(""));
  EXPECT_EQ(InterpreterCommand(""), std::nullopt);
  EXPECT_EQ(InterpreterCommand("/K ls"), std::nullopt);
  EXPECT_EQ(HostText("a\tb \x82t\x82"), "a\tb \u00e9t\u00e9");
}

}  // namespace
}  // namespace platform
