#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"
#include "platform/devices/system_control_port.h"
#include "platform/headless/headless.h"
#include "tests/bios/pc.h"

namespace platform {
namespace {

using testing::Pc;

// Follows the key under test so that a dropped key shows: the read then gives 2C7Ah, the sentinel,
// instead of blocking on an empty buffer. Its flags are 0, so they can't be taken for those of a
// shifted key.
constexpr KeyStroke kSentinel{'z', 0x2C, 0};

// ---- strokes through int 09h to int 16h ----

struct StrokeCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  KeyStroke key;
  std::optional<std::uint16_t> standard;  // what 00h/01h give; nothing: they drop the key
  std::uint16_t enhanced;                 // what 10h/11h give
};

class StrokeTest : public ::testing::TestWithParam<StrokeCase> {};

// Types the case's key and a sentinel, then reads them with the test service (01h/11h) and the
// read service (00h/10h).
void ExpectRead(Pc& pc, const KeyStroke& key, std::uint8_t base, std::optional<std::uint16_t> ax) {
  pc.machine.Keyboard().Type(key);
  pc.machine.Keyboard().Type(kSentinel);
  const std::uint16_t sentinel = Regs::Join(kSentinel.scan, kSentinel.character);
  const std::uint8_t flags = ax ? key.shiftFlags : 0;
  const std::uint16_t first = ax ? *ax : sentinel;

  Regs r = pc.Call(0x16, Regs::Join(static_cast<std::uint8_t>(base + 1), 0));
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.ax, first);
  EXPECT_EQ(pc.Bda8(0x17), flags);
  r = pc.Call(0x16, Regs::Join(static_cast<std::uint8_t>(base + 1), 0));
  EXPECT_EQ(r.ax, first) << "the test service leaves the key queued";

  r = pc.Call(0x16, Regs::Join(base, 0));
  EXPECT_EQ(r.ax, first);
  EXPECT_EQ(pc.Bda8(0x17), flags);
  if (ax) {
    EXPECT_EQ(pc.Call(0x16, Regs::Join(base, 0)).ax, sentinel);
  }
  EXPECT_TRUE(pc.Call(0x16, Regs::Join(static_cast<std::uint8_t>(base + 1), 0)).zero);
}

TEST_P(StrokeTest, StandardServices) {
  const StrokeCase& c = GetParam();
  Pc pc;
  ExpectRead(pc, c.key, 0x00, c.standard);
}

TEST_P(StrokeTest, EnhancedServices) {
  const StrokeCase& c = GetParam();
  Pc pc;
  ExpectRead(pc, c.key, 0x10, c.enhanced);
}

// Words are scan code high, character low: 'a' (61h) with scan 1Eh is 1E61h. The standard services
// translate the enhanced codes: grey Up 48E0h loses its E0h and reads 4800h, keypad Enter E00Dh
// reads as the main Enter, 1C0Dh. Ctrl-Up and Alt-Left have no standard form, so 00h and 01h skip
// them.
INSTANTIATE_TEST_SUITE_P(
    Keys, StrokeTest,
    ::testing::Values(StrokeCase{"LetterA", {'a', 0x1E, 0}, 0x1E61, 0x1E61},
                      StrokeCase{"Enter", {0x0D, 0x1C, 0}, 0x1C0D, 0x1C0D},
                      StrokeCase{"ShiftTab", {0x00, 0x0F, shift::kLeftShift}, 0x0F00, 0x0F00},
                      StrokeCase{"RightShiftF1", {0x00, 0x54, shift::kRightShift}, 0x5400, 0x5400},
                      StrokeCase{"AltX", {0x00, 0x2D, shift::kAlt}, 0x2D00, 0x2D00},
                      StrokeCase{"CtrlC", {0x03, 0x2E, shift::kCtrl}, 0x2E03, 0x2E03},
                      StrokeCase{"CtrlPgUp", {0x00, 0x84, shift::kCtrl}, 0x8400, 0x8400},
                      StrokeCase{"F11", {0x00, 0x85, 0}, 0x8500, 0x8500},
                      StrokeCase{"CtrlF12", {0x00, 0x8A, shift::kCtrl}, 0x8A00, 0x8A00},
                      StrokeCase{"AltF12", {0x00, 0x8C, shift::kAlt}, 0x8C00, 0x8C00},
                      StrokeCase{"GreyUp", {0xE0, 0x48, 0}, 0x4800, 0x48E0},
                      StrokeCase{"KeypadEnter", {0x0D, 0xE0, 0}, 0x1C0D, 0xE00D},
                      StrokeCase{"KeypadSlash", {0x2F, 0xE0, 0}, 0x352F, 0xE02F},
                      StrokeCase{"CtrlUp", {0x00, 0x8D, shift::kCtrl}, std::nullopt, 0x8D00},
                      StrokeCase{"AltLeft", {0x00, 0x9B, shift::kAlt}, std::nullopt, 0x9B00}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return info.param.name; });

// ---- the buffer ----

TEST(KeyboardBuffer, HoldsFifteenKeysAndBeepsAtTheSixteenth) {
  Pc pc;
  const std::string letters = "abcdefghijklmnop";
  for (const char ch : letters)
    pc.machine.Keyboard().Type({static_cast<std::uint8_t>(ch), 0x10, 0});
  pc.Call(0x16, 0x0200);  // lets the strokes in
  EXPECT_EQ(pc.machine.SystemControl().BeepsStarted(), 1u);
  std::string read;
  while (!pc.Call(0x16, 0x0100).zero) read += static_cast<char>(pc.Call(0x16, 0x0000).Al());
  EXPECT_EQ(read, letters.substr(0, 15));

  // The pointers now stand in the middle of the buffer: a new run wraps around its end.
  for (const char ch : std::string("qrstuvwxyzABCDE")) {
    pc.machine.Keyboard().Type({static_cast<std::uint8_t>(ch), 0x10, 0});
  }
  read.clear();
  while (!pc.Call(0x16, 0x0100).zero) read += static_cast<char>(pc.Call(0x16, 0x0000).Al());
  EXPECT_EQ(read, "qrstuvwxyzABCDE");
  EXPECT_EQ(pc.machine.SystemControl().BeepsStarted(), 1u);
}

TEST(KeyboardBuffer, KeepsTheBiosLayout) {
  Pc pc;
  pc.machine.Keyboard().Type({'a', 0x1E, 0});
  pc.machine.Keyboard().Type({'b', 0x30, 0});
  pc.Call(0x16, 0x0200);
  EXPECT_EQ(pc.Bda16(0x1A), 0x1E);
  EXPECT_EQ(pc.Bda16(0x1C), 0x22);
  EXPECT_EQ(pc.Bda16(0x1E), 0x1E61);
  EXPECT_EQ(pc.Bda16(0x20), 0x3062);
  // A program empties the buffer by moving the head onto the tail, as DOS's flush does.
  pc.machine.Memory().Write16(bda::kSegment, 0x1A, 0x22);
  EXPECT_TRUE(pc.Call(0x16, 0x0100).zero);
}

TEST(KeyboardBuffer, NonsensePointersEmptyTheBuffer) {
  Pc pc;
  pc.machine.Memory().Write16(bda::kSegment, 0x1A, 0x1234);
  EXPECT_TRUE(pc.Call(0x16, 0x0100).zero);
  pc.machine.Keyboard().Type({'a', 0x1E, 0});
  EXPECT_EQ(pc.Call(0x16, 0x0000).ax, 0x1E61);
  EXPECT_EQ(pc.machine.Memory().Read16(bda::kSegment, 0x1234), 0);
}

TEST(KeyboardBuffer, StoreServicePutsAKeyAtTheTail) {
  Pc pc;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc.Call(0x16, 0x0500, 0, 0x1E61).Al(), 0);
  EXPECT_EQ(pc.Call(0x16, 0x0500, 0, 0x1E61).Al(), 1) << "full";
  EXPECT_EQ(pc.Call(0x16, 0x0000).ax, 0x1E61);
}

TEST(KeyboardInterrupt, EndsTheInterruptAndTakesEveryStroke) {
  Pc pc;
  pc.machine.Keyboard().Type({'a', 0x1E, 0});
  pc.machine.Keyboard().Type({'b', 0x30, 0});
  pc.machine.Work(Microseconds(100));
  EXPECT_EQ(pc.machine.Pic().Master().Isr(), 0);
  EXPECT_FALSE(pc.machine.Keyboard().HasStroke());
  EXPECT_EQ(pc.Bda16(0x1C), 0x22);
}

TEST(KeyboardInterrupt, WaitsWhileInterruptsAreDisabled) {
  Pc pc;
  pc.machine.Cli();
  pc.machine.Keyboard().Type({'a', 0x1E, 0});
  pc.machine.Work(Microseconds(100));
  EXPECT_EQ(pc.Bda16(0x1C), 0x1E);
  pc.machine.Sti();
  EXPECT_EQ(pc.Bda16(0x1C), 0x20);
}

// ---- shift flags ----

TEST(ShiftFlags, FollowTheKeyBeingRead) {
  Pc pc;
  pc.machine.Keyboard().Type({0x00, 0x0F, shift::kLeftShift});
  pc.machine.Keyboard().Type({0x00, 0x48, shift::kRightShift | shift::kCtrl});
  pc.machine.Keyboard().Type({'a', 0x1E, 0});
  pc.Call(0x16, 0x0000);
  EXPECT_EQ(pc.Call(0x16, 0x0200).Al(), shift::kLeftShift);
  pc.Call(0x16, 0x0000);
  const Regs enhanced = pc.Call(0x16, 0x1200);
  EXPECT_EQ(enhanced.Al(), shift::kRightShift | shift::kCtrl);
  EXPECT_EQ(enhanced.Ah() & 0x01, 0x01) << "Ctrl";
  pc.Call(0x16, 0x0000);
  EXPECT_EQ(pc.Bda8(0x17), 0);
}

TEST(ShiftFlags, AnEmptyTestLeavesThemAlone) {
  Pc pc;
  pc.machine.Keyboard().Type({0x00, 0x0F, shift::kLeftShift});
  pc.Call(0x16, 0x0000);
  EXPECT_TRUE(pc.Call(0x16, 0x0100).zero);
  EXPECT_EQ(pc.Bda8(0x17), shift::kLeftShift);
}

// ---- Ctrl-Break ----

TEST(CtrlBreak, EmptiesTheBufferCallsInt1BAndLeavesAnEmptyKey) {
  Pc pc;
  EXPECT_EQ(pc.machine.Vectors().Get(0x1B).Name(), "dos.int1b") << "DOS takes it over at boot";
  int breaks = 0;
  pc.machine.Vectors().Set(0x1B, Vector("test.break", [&](Regs&) { ++breaks; }));
  pc.machine.Keyboard().Type({'a', 0x1E, 0});
  pc.machine.Keyboard().Type({'b', 0x30, 0});
  pc.machine.Keyboard().Type(kCtrlBreak);
  const Regs r = pc.Call(0x16, 0x0100);
  EXPECT_EQ(breaks, 1);
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.ax, 0x0000);
  EXPECT_EQ(pc.Bda8(0x71) & 0x80, 0x80);
  EXPECT_EQ(pc.Call(0x16, 0x0000).ax, 0x0000);
  EXPECT_TRUE(pc.Call(0x16, 0x0100).zero) << "the keys typed before the break are gone";
}

TEST(CtrlBreak, TheDefaultHandlerDoesNothing) {
  Pc pc;
  pc.machine.Keyboard().Type(kCtrlBreak);
  EXPECT_EQ(pc.Call(0x16, 0x0000).ax, 0x0000);
}

// ---- waiting ----

TEST(KeyboardWait, ReadWaitsForAKeyLettingTimeRun) {
  Pc pc;
  HeadlessFrontend frontend;
  pc.machine.SetFrontend(&frontend);
  const Time start = pc.machine.Now();
  frontend.KeyAt(start + Milliseconds(120), {'q', 0x10, 0});
  int ticks = 0;
  const Vector tick = pc.machine.Vectors().Get(0x08);
  pc.machine.Vectors().Set(0x08, Vector("test.tick", [&](Regs& r) {
                             ++ticks;
                             tick(r);
                           }));
  const Regs r = pc.Call(0x16, 0x0000);
  EXPECT_EQ(r.ax, 0x1071);
  EXPECT_GE(pc.machine.Now(), start + Milliseconds(120));
  EXPECT_LT(pc.machine.Now(), start + Milliseconds(130));
  EXPECT_GE(ticks, 2) << "the timer runs while the program waits";
  pc.machine.SetFrontend(nullptr);
}

TEST(KeyboardWait, AWaitingProgramHandsOverToTheTest) {
  Machine machine;
  HeadlessFrontend frontend;
  std::uint16_t key = 0;
  // The program runs inside the session and blocks in int 16h. RunUntilWaiting() returns to the
  // test at that point, and the second call resumes it with the key available.
  HeadlessSession session(machine, frontend, [&](Machine& m) {
    Regs r;
    r.ax = 0x0000;
    m.Int(0x16, r);
    key = r.ax;
  });
  session.RunUntilWaiting();
  EXPECT_FALSE(session.Finished());
  frontend.KeyAt(machine.Now(), {0x00, 0x3B, 0});
  session.RunUntilWaiting();
  EXPECT_TRUE(session.Finished());
  EXPECT_EQ(key, 0x3B00);
}

}  // namespace
}  // namespace platform
