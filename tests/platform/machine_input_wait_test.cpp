// When polls that find no input make the machine wait: a run of them close together is a
// program waiting for a key; polls with real work between them are a program at work that
// checks for a key now and then, and must not be slowed to the next event at each run.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/frontend.h"
#include "platform/core/machine.h"

namespace platform {
namespace {

class CountingFrontend final : public Frontend {
 public:
  void PollInput(Machine&) override {}
  Time Wait(Machine&, Time deadline, WaitReason reason) override {
    if (reason == WaitReason::kInput) ++inputWaits;
    return deadline;
  }
  void Pace(Machine&) override {}
  int inputWaits = 0;
};

struct PollCase {
  const char* name;
  Time workBetweenPolls;
  int polls;
  int inputWaits;
};

class EmptyPolls : public ::testing::TestWithParam<PollCase> {};

TEST_P(EmptyPolls, WaitOnlyWhenNothingElseHappensBetweenThem) {
  const PollCase& c = GetParam();
  Machine machine;
  CountingFrontend frontend;
  machine.SetFrontend(&frontend);
  for (int i = 0; i < c.polls; ++i) {
    machine.Work(c.workBetweenPolls);
    machine.InputPolled(false);
  }
  EXPECT_EQ(frontend.inputWaits, c.inputWaits);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EmptyPolls,
    ::testing::Values(PollCase{"BareLoop", Microseconds(6), 64, 2},
                      PollCase{"ViewerKeyOrClickLoop", Microseconds(34), 64, 2},
                      PollCase{"ThirtyOnePollsAreNoWait", Microseconds(6), 31, 0},
                      PollCase{"PrintJobLineBetweenPolls", Microseconds(95), 640, 0}),
    [](const ::testing::TestParamInfo<PollCase>& info) { return std::string(info.param.name); });

TEST(EmptyPolls, AFoundInputOrWorkInTheRunStartsItAgain) {
  Machine machine;
  CountingFrontend frontend;
  machine.SetFrontend(&frontend);
  for (int i = 0; i < 31; ++i) machine.InputPolled(false);
  machine.InputPolled(true);
  for (int i = 0; i < 31; ++i) machine.InputPolled(false);
  machine.Work(Microseconds(500));
  for (int i = 0; i < 31; ++i) machine.InputPolled(false);
  EXPECT_EQ(frontend.inputWaits, 0);
  machine.InputPolled(false);
  EXPECT_EQ(frontend.inputWaits, 1);
}

}  // namespace
}  // namespace platform
