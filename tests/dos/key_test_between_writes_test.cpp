// A program that writes a line through DOS and then tests the keyboard once, line after line
// (a print job), is at work: its key tests never make the machine wait, however cheap each
// line is. Key tests with nothing written between them are a wait for a key, as before.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/frontend.h"
#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::DosTest;

class CountingFrontend final : public Frontend {
 public:
  void PollInput(Machine&) override {}
  Time Wait(Machine&, Time deadline, WaitReason) override {
    ++waits;
    return deadline;
  }
  void Pace(Machine&) override {}
  int waits = 0;
};

// True when the BIOS has a key for the program (int 16h 01h, which leaves it there).
bool KeyWaiting(Machine& machine) {
  Regs regs;
  regs.SetAh(0x01);
  machine.Int(0x16, regs);
  return !regs.zero;
}

struct LoopCase {
  const char* name;
  bool writesALine;  // a line written to a file before each key test
  int passes;
  int waits;
};

class KeyTestLoop : public DosTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(KeyTestLoop, WaitsOnlyWhenNothingIsWrittenBetweenTheTests) {
  const LoopCase& c = GetParam();
  Machine machine(Settings());
  CountingFrontend frontend;
  machine.SetFrontend(&frontend);
  const auto created = machine.Dos().Create("OUT.TXT");
  ASSERT_TRUE(created.Ok());
  for (int pass = 0; pass < c.passes; ++pass) {
    // A short line: the write and the key test together cost less than a pass of a loop that
    // only waits for a key may take.
    if (c.writesALine) {
      ASSERT_EQ(machine.Dos().Write(created.value, Bytes("Ligne\r\n")).value, 7);
    }
    ASSERT_FALSE(KeyWaiting(machine));
  }
  EXPECT_EQ(frontend.waits, c.waits);
  EXPECT_EQ(machine.Dos().Close(created.value), DosError::kNone);
  EXPECT_EQ(ReadHostFile("OUT.TXT").size(), c.writesALine ? 7u * c.passes : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, KeyTestLoop,
    ::testing::Values(LoopCase{"LineThenKeyTest", true, 640, 0},
                      LoopCase{"KeyTestsAlone", false, 2 * Machine::kEmptyPollsBeforeWait, 2}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
