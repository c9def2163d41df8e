// A program polling a port in a tight loop: the machine skips the reads that could see no
// change, and the loop must end at the same time, with the same value and the same
// interrupts served as when every read is made (skipUnchangedPolls off).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

MachineSettings Fixed(bool skip) {
  MachineSettings s;
  s.startTime = DateTime{1994, 1, 1, 12, 34, 56, 0};
  s.skipUnchangedPolls = skip;
  return s;
}

// What one loop saw when it ended: the time and the value that ended it.
struct Exit {
  Time at;
  std::uint8_t value;
  friend bool operator==(const Exit&, const Exit&) = default;
};

void PrintTo(const Exit& e, std::ostream* os) {
  *os << "{" << e.at << " ps, " << int{e.value} << "}";
}

// Reads `port` until (value & mask) differs from the first read's.
Exit PollForChange(Machine& m, std::uint16_t port, std::uint8_t mask) {
  const std::uint8_t first = m.In(port) & mask;
  for (;;) {
    const std::uint8_t value = m.In(port);
    if ((value & mask) != first) return Exit{m.Now(), value};
  }
}

// Reads `port` while (value & mask) == want.
Exit PollWhile(Machine& m, std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
  for (;;) {
    const std::uint8_t value = m.In(port);
    if ((value & mask) != want) return Exit{m.Now(), value};
  }
}

struct LoopCase {
  const char* what;
  // Sets the machine up and runs its loops, recording each loop's end.
  std::function<void(Machine&, std::vector<Exit>&)> run;
};

class PollingLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(PollingLoop, EndsAsWhenEveryReadIsMade) {
  Machine skipping(Fixed(true));
  Machine reference(Fixed(false));
  std::vector<Exit> skippedExits, referenceExits;
  GetParam().run(skipping, skippedExits);
  GetParam().run(reference, referenceExits);
  ASSERT_FALSE(referenceExits.empty());
  EXPECT_EQ(skippedExits, referenceExits);
  EXPECT_EQ(skipping.Now(), reference.Now());
  // The BIOS timer ticks that fell inside the loops were served alike.
  EXPECT_EQ(skipping.Memory().Read32(0x46C), reference.Memory().Read32(0x46C));
}

INSTANTIATE_TEST_SUITE_P(
    Loops, PollingLoop,
    ::testing::Values(LoopCase{"screen copy retrace waits, second with interrupts off",
                               [](Machine& m, std::vector<Exit>& exits) {
                                 // 3,000 cells: about 95 ms, across five BIOS timer ticks.
                                 for (int cell = 0; cell < 3000; ++cell) {
                                   exits.push_back(PollWhile(m, 0x3DA, 0x01, 0x01));
                                   m.Cli();
                                   exits.push_back(PollWhile(m, 0x3DA, 0x01, 0x00));
                                   m.PokeWord(0xB800, static_cast<std::uint16_t>(cell % 2000 * 2),
                                              0x0741);
                                   m.Sti();
                                 }
                               }},
                      LoopCase{"vertical retrace over twelve frames",
                               [](Machine& m, std::vector<Exit>& exits) {
                                 for (int frame = 0; frame < 12; ++frame) {
                                   exits.push_back(PollWhile(m, 0x3DA, 0x08, 0x00));
                                   exits.push_back(PollWhile(m, 0x3DA, 0x08, 0x08));
                                 }
                               }},
                      LoopCase{"monochrome status port in mode 7",
                               [](Machine& m, std::vector<Exit>& exits) {
                                 Regs regs;
                                 regs.ax = 0x0007;
                                 m.Int(0x10, regs);
                                 for (int line = 0; line < 200; ++line)
                                   exits.push_back(PollForChange(m, 0x3BA, 0x09));
                               }},
                      LoopCase{"clock chip update in progress over two updates",
                               [](Machine& m, std::vector<Exit>& exits) {
                                 m.Out(0x70, 0x0A);
                                 for (int update = 0; update < 2; ++update) {
                                   exits.push_back(PollWhile(m, 0x71, 0x80, 0x00));
                                   exits.push_back(PollWhile(m, 0x71, 0x80, 0x80));
                                 }
                               }},
                      LoopCase{"counter 2 OUT through port 61h at 1 kHz",
                               [](Machine& m, std::vector<Exit>& exits) {
                                 m.Out(0x43, 0xB6);  // counter 2, both bytes, mode 3
                                 m.Out(0x42, 1193 & 0xFF);
                                 m.Out(0x42, 1193 >> 8);
                                 m.Out(0x61,
                                       static_cast<std::uint8_t>(m.In(0x61) | 0x01));  // GATE2 high
                                 for (int half = 0; half < 120; ++half)
                                   exits.push_back(PollForChange(m, 0x61, 0x20));
                               }},
                      LoopCase{"refresh request toggle through port 61h",
                               [](Machine& m, std::vector<Exit>& exits) {
                                 for (int toggle = 0; toggle < 300; ++toggle)
                                   exits.push_back(PollForChange(m, 0x61, 0x10));
                               }}),
    marqelot_test::RowNamedBy<&LoopCase::what>());

// A status port of the test's own: its value steps at chosen times, and it counts the reads
// it answers. `foresee` says whether it tells the machine when its value next changes.
class SteppedStatus : public PortDevice {
 public:
  static constexpr std::uint16_t kPort = 0x300;

  SteppedStatus(Machine& m, bool foresee) : machine_(m), foresee_(foresee) {
    m.Ports().Map(kPort, kPort, this);
  }
  void StepAt(Time when, std::uint8_t value) { steps_[when] = value; }
  // A value the device takes at once, as when one of its own events runs.
  void Set(std::uint8_t value) { steps_[machine_.Now()] = value; }
  int Reads() const { return reads_; }

  std::uint8_t ReadPort(std::uint16_t) override {
    ++reads_;
    return ValueAt(machine_.Now());
  }
  void WritePort(std::uint16_t, std::uint8_t) override {}
  Time ReadStableUntil(std::uint16_t, Time now) override {
    if (!foresee_) return now;
    const auto next = steps_.upper_bound(now);
    return next == steps_.end() ? kNever : next->first;
  }

 private:
  std::uint8_t ValueAt(Time t) const {
    auto at = steps_.upper_bound(t);
    return at == steps_.begin() ? 0 : (--at)->second;
  }

  Machine& machine_;
  bool foresee_;
  std::map<Time, std::uint8_t> steps_;
  int reads_ = 0;
};

TEST(PollingLoopSkip, EndsAtTheFirstReadAfterTheChangeHavingMadeOnlyAFewReads) {
  Machine m(Fixed(true));
  SteppedStatus status(m, true);
  m.Cli();  // no timer tick in between: the skip runs to the change itself
  const Time start = m.Now();
  // 5,000.5 us on: the 5,001st read, at start + 5,001 us, is the first to see it.
  status.StepAt(start + Microseconds(5000) + 500 * kNanosecond, 1);
  const Exit exit = PollWhile(m, SteppedStatus::kPort, 0x01, 0x00);
  EXPECT_EQ(exit, (Exit{start + 5001 * cost::kPortAccess, 1}));
  // Two reads show the loop, then one jumps to the change; pacing splits the jump in runs of
  // at most 255 reads, each ended by one made read.
  EXPECT_LT(status.Reads(), 5000 / 255 * 2 + 4);
}

TEST(PollingLoopSkip, EveryReadIsMadeWhenThePortCannotForeseeOrSkippingIsOff) {
  for (const bool foresee : {false, true}) {
    Machine m(Fixed(!foresee));
    SteppedStatus status(m, foresee);
    m.Cli();
    const Time start = m.Now();
    status.StepAt(start + Microseconds(300) - 1, 1);
    const Exit exit = PollWhile(m, SteppedStatus::kPort, 0x01, 0x00);
    EXPECT_EQ(exit, (Exit{start + 300 * cost::kPortAccess, 1})) << foresee;
    EXPECT_EQ(status.Reads(), 300) << foresee;
  }
}

TEST(PollingLoopSkip, AnEventBeforeTheForeseenChangeEndsTheSkip) {
  Machine m(Fixed(true));
  SteppedStatus status(m, true);
  m.Cli();
  const Time start = m.Now();
  status.StepAt(start + Microseconds(900), 1);
  // An event of the device's own that changes the value earlier than it foresaw.
  m.Clock().Schedule(start + Microseconds(400) + 1, [&status](Time) { status.Set(2); });
  const Exit exit = PollWhile(m, SteppedStatus::kPort, 0x03, 0x00);
  EXPECT_EQ(exit, (Exit{start + 401 * cost::kPortAccess, 2}));
}

TEST(PollingLoopSkip, OtherCallsBetweenReadsMakeEveryReadCount) {
  Machine m(Fixed(true));
  SteppedStatus status(m, true);
  m.Cli();
  const Time start = m.Now();
  status.StepAt(start + Microseconds(1000), 1);
  // The loop body writes a port: each read stands alone.
  Exit exit{};
  for (;;) {
    const std::uint8_t value = m.In(SteppedStatus::kPort);
    m.Out(0x80, 0x00);
    if (value & 0x01) {
      exit = Exit{m.Now(), value};
      break;
    }
  }
  EXPECT_EQ(exit.value, 1);
  EXPECT_EQ(exit.at, start + 501 * 2 * cost::kPortAccess);
  EXPECT_EQ(status.Reads(), 501);
}

// ---- A wait said as one call (Pc::InUntil) against the loop it stands for ----

// What a wait saw when it ended: the time, the value and the reads the loop made.
struct WaitEnd {
  Time at;
  PortPoll poll;
  friend bool operator==(const WaitEnd&, const WaitEnd&) = default;
};

void PrintTo(const WaitEnd& e, std::ostream* os) {
  *os << "{" << e.at << " ps, " << int{e.poll.value} << ", " << e.poll.reads << " reads}";
}

// The loop itself, read by read, counting its passes.
PortPoll ReadUntil(Machine& m, std::uint16_t port, std::uint8_t mask, std::uint8_t state) {
  PortPoll poll;
  do {
    poll.value = m.In(port);
    ++poll.reads;
  } while ((poll.value & mask) != state);
  return poll;
}

// A frontend that notes the emulated time of every pacing call.
class PaceLog final : public Frontend {
 public:
  void PollInput(Machine&) override {}
  Time Wait(Machine&, Time deadline, WaitReason) override { return deadline; }
  void Pace(Machine& m) override { at.push_back(m.Now()); }
  std::vector<Time> at;
};

struct AdapterCase {
  const char* what;
  VideoAdapter adapter;
  std::uint16_t statusPort;
  // The (mask, state) pairs a program waits for on this adapter's status port.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> states;
};

class StatusWait : public ::testing::TestWithParam<AdapterCase> {};

// Trial after trial, each from its own clock phase: a screen copy's two waits for a cell
// (the first with interrupts on, the second off), and now and then each of the other states
// the port shows. Timer ticks fall inside the waits.
std::vector<WaitEnd> RunTrials(const AdapterCase& c, bool skip, bool asOneCall, PaceLog& paces,
                               std::uint32_t& ticks) {
  MachineSettings settings = Fixed(skip);
  settings.videoAdapter = c.adapter;
  Machine m(settings);
  m.SetFrontend(&paces);
  const auto wait = [&](std::uint8_t mask, std::uint8_t state) {
    const PortPoll poll =
        asOneCall ? m.InUntil(c.statusPort, mask, state) : ReadUntil(m, c.statusPort, mask, state);
    return WaitEnd{m.Now(), poll};
  };
  std::vector<WaitEnd> ends;
  for (int trial = 0; trial < 700; ++trial) {
    // Phases a few microseconds and some picoseconds apart, all over the line and the frame.
    m.Work(Time{trial % 37} * 7'919'311 + trial % 11);
    ends.push_back(wait(0x01, 0x00));
    m.Cli();
    ends.push_back(wait(0x01, 0x01));
    m.PokeWord(0xB800, static_cast<std::uint16_t>(trial * 2), 0x0741);
    m.Sti();
    if (trial % 60 == 0)
      for (const auto& [mask, state] : c.states) ends.push_back(wait(mask, state));
  }
  ticks = m.Memory().Read32(0x46C);
  m.SetFrontend(nullptr);
  return ends;
}

TEST_P(StatusWait, EndsAsTheLoopReadByRead) {
  const AdapterCase& c = GetParam();
  PaceLog referencePaces;
  std::uint32_t referenceTicks = 0;
  const std::vector<WaitEnd> reference =
      RunTrials(c, /*skip=*/false, /*asOneCall=*/false, referencePaces, referenceTicks);
  ASSERT_GT(referenceTicks, 2u);  // the trials ran across timer ticks
  for (const bool skip : {true, false}) {
    PaceLog paces;
    std::uint32_t ticks = 0;
    const std::vector<WaitEnd> ends = RunTrials(c, skip, /*asOneCall=*/true, paces, ticks);
    ASSERT_EQ(ends.size(), reference.size());
    for (std::size_t i = 0; i < ends.size(); ++i)
      ASSERT_EQ(ends[i], reference[i]) << "wait " << i << (skip ? ", skipping" : "");
    EXPECT_EQ(ticks, referenceTicks);
    // Pacing ran at the same reads, the skipped ones counted.
    EXPECT_EQ(paces.at, referencePaces.at);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, StatusWait,
    ::testing::Values(
        AdapterCase{"vga", VideoAdapter::kVga, 0x3DA, {{0x08, 0x08}, {0x08, 0x00}, {0x09, 0x01}}},
        AdapterCase{"ega", VideoAdapter::kEga, 0x3DA, {{0x08, 0x08}, {0x08, 0x00}, {0x09, 0x01}}},
        AdapterCase{"cga", VideoAdapter::kCga, 0x3DA, {{0x08, 0x08}, {0x08, 0x00}, {0x09, 0x09}}},
        // No vertical retrace bit; bits 7-4 read 1.
        AdapterCase{"mda", VideoAdapter::kMda, 0x3BA, {{0xF1, 0xF1}, {0xF9, 0xF0}}}),
    marqelot_test::RowNamedBy<&AdapterCase::what>());

TEST(StatusWaitOtherPorts, AWaitOnAPortTheDeviceCannotForeseeReadsAsTheLoop) {
  for (const bool foresee : {false, true}) {
    WaitEnd ends[2];
    int reads[2] = {};
    for (const bool asOneCall : {false, true}) {
      // The loop makes every read, so that its passes count them all.
      Machine m(Fixed(/*skip=*/asOneCall));
      SteppedStatus status(m, foresee);
      m.Cli();
      const Time start = m.Now();
      status.StepAt(start + Microseconds(700) + 1, 0x02);  // a change the wait does not want
      status.StepAt(start + Microseconds(1300) - 1, 0x03);
      const PortPoll poll = asOneCall ? m.InUntil(SteppedStatus::kPort, 0x01, 0x01)
                                      : ReadUntil(m, SteppedStatus::kPort, 0x01, 0x01);
      ends[asOneCall] = WaitEnd{m.Now() - start, poll};
      reads[asOneCall] = status.Reads();
    }
    EXPECT_EQ(ends[1], ends[0]) << foresee;
    EXPECT_EQ(ends[1], (WaitEnd{1300 * cost::kPortAccess, PortPoll{0x03, 1300}})) << foresee;
    // A port that says how long its value holds is read once a change (and a pacing point).
    if (foresee)
      EXPECT_LT(reads[1], 20) << reads[1];
    else
      EXPECT_EQ(reads[1], 1300);
  }
}

TEST(StatusWaitOtherPorts, TheFloatingBusEndsAWaitForItsFFhAtTheFirstRead) {
  Machine m(Fixed(true));
  const Time start = m.Now();
  EXPECT_EQ(m.InUntil(0x2F0, 0x80, 0x80), (PortPoll{0xFF, 1}));
  EXPECT_EQ(m.Now(), start + cost::kPortAccess);
}

}  // namespace
}  // namespace platform
