#include "platform/devices/pit.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/devices/system_control_port.h"
#include "tests/devices/device_fixture.h"

namespace platform {
namespace {

using testing::AdvanceToTick;
using testing::FixedSettings;

TEST(PitClock, TickNumbersAndTimesAreExactInversesWithoutDrift) {
  for (std::int64_t k : {0LL, 1LL, 2LL, 3LL, 65535LL, 65536LL, 1193181LL, 1193182LL,
                         4'295'454'000LL, 123'456'789'012LL}) {
    EXPECT_EQ(PitTickAt(PitTickTime(k)), k) << k;
    EXPECT_EQ(PitTickAt(PitTickTime(k) - 1), k - 1) << k;
  }
  // 14 318 180 / 12 Hz: exactly 4 295 454 000 ticks in an hour, 838.095 ns per tick.
  EXPECT_EQ(PitTickAt(Seconds(3600)), 4'295'454'000LL);
  EXPECT_EQ(PitTickTime(1), 838'096);  // the first picosecond of tick 1 (838 095.2 ps)
}

// The conversions as plain 128-bit floor and ceiling divisions, to check them against.
std::int64_t TickAtBy128BitDivision(Time t) {
  const __int128 product = static_cast<__int128>(t) * 715'909;
  __int128 q = product / 600'000'000'000LL;
  if (product % 600'000'000'000LL != 0 && product < 0) --q;
  return static_cast<std::int64_t>(q);
}
Time TickTimeBy128BitDivision(std::int64_t k) {
  const __int128 product = static_cast<__int128>(k) * 600'000'000'000LL;
  __int128 q = product / 715'909;
  if (product % 715'909 != 0 && product > 0) ++q;
  return static_cast<Time>(q);
}

TEST(PitClock, ConversionsMatchExactDivisionAcrossSignsAndRemainders) {
  // Either side of zero, of each divisor's multiples and of a long run, and the far end.
  for (Time t :
       {Time{0}, Time{1}, Time{-1}, Time{838'095}, Time{838'096}, Time{-838'096},
        Time{599'999'999'999}, Time{600'000'000'000}, Time{-600'000'000'000},
        Time{-600'000'000'001}, Seconds(3600) - 1, Seconds(86'400 * 30) + 12'345,
        -Seconds(86'400 * 30) - 12'345, Time{403'038'374'989}, Time{-403'038'374'989}, kNever}) {
    EXPECT_EQ(PitTickAt(t), TickAtBy128BitDivision(t)) << t;
  }
  // 235 011 ticks are a whole number of picoseconds and one 715 909th: the ceiling's edge.
  const std::int64_t ticks[] = {0,
                                1,
                                -1,
                                715'908,
                                715'909,
                                715'910,
                                -715'909,
                                -715'910,
                                235'011,
                                -235'011,
                                5 * 715'909 + 235'011,
                                3'092'878'656'007,
                                -3'092'878'656'007,
                                PitTickAt(kNever) - 1};
  for (const std::int64_t k : ticks) {
    EXPECT_EQ(PitTickTime(k), TickTimeBy128BitDivision(k)) << k;
  }
}

class PitFixture : public ::testing::Test {
 protected:
  PitFixture() : m_(FixedSettings()), pit_(m_.Pit()), t0_(FirstQuietTick(m_)) { m_.Cli(); }

  // Tests count ticks from t0, a tick after switch-on (and whatever the BIOS did then) at
  // which counter 1 has made an even number of refresh cycles.
  static std::int64_t FirstQuietTick(Machine& machine) {
    const std::int64_t k = PitTickAt(machine.Now()) + 1;
    return (k + 35) / 36 * 36;
  }
  void At(std::int64_t k) { AdvanceToTick(m_, t0_ + k); }

  void Write(std::uint16_t port, std::uint8_t v) { pit_.WritePort(port, v); }
  std::uint8_t Read(std::uint16_t port) { return pit_.ReadPort(port); }
  std::uint16_t ReadWord(int counter) {
    const std::uint8_t low = Read(static_cast<std::uint16_t>(0x40 + counter));
    return static_cast<std::uint16_t>(low | Read(static_cast<std::uint16_t>(0x40 + counter)) << 8);
  }
  std::uint8_t Status(int counter) {
    Write(0x43, static_cast<std::uint8_t>(0xE0 | 2 << counter));
    return Read(static_cast<std::uint16_t>(0x40 + counter));
  }

  Machine m_;
  Pit8254& pit_;
  const std::int64_t t0_;
};

// ---- The counting law of each mode, tick by tick ----

struct Sample {
  int tick;  // input ticks after the tick at which the last count byte was written
  std::uint16_t count;
  bool out;
};

struct ModeCase {
  const char* name;
  std::uint8_t control;  // counter 0, LSB then MSB
  std::uint16_t count;
  std::vector<Sample> samples;
};

class PitModes : public PitFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PitModes, CountAndOutFollowTheModeFromTheLoadOnTheNextTick) {
  const ModeCase& c = GetParam();
  const std::int64_t w = 1000;
  At(w);
  Write(0x43, c.control);
  Write(0x40, static_cast<std::uint8_t>(c.count));
  Write(0x40, static_cast<std::uint8_t>(c.count >> 8));
  for (const Sample& s : c.samples) {
    At(w + s.tick);
    EXPECT_EQ(ReadWord(0), s.count) << c.name << " at +" << s.tick;
    EXPECT_EQ(pit_.Out(0), s.out) << c.name << " at +" << s.tick;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PitModes,
    ::testing::Values(
        // Mode 0: OUT low from the control word, high N+1 ticks after the write; no reload.
        ModeCase{
            "mode0",
            0x30,
            5,
            {{1, 5, false}, {5, 1, false}, {6, 0, true}, {7, 0xFFFF, true}, {100, 0xFFA2, true}}},
        // Mode 2: N..1, OUT low for the tick at 1, then N again.
        ModeCase{"mode2",
                 0x34,
                 4,
                 {{1, 4, true},
                  {2, 3, true},
                  {3, 2, true},
                  {4, 1, false},
                  {5, 4, true},
                  {8, 1, false},
                  {9, 4, true}}},
        // Mode 3, even N: steps of 2, N/2 ticks per half.
        ModeCase{"mode3-even",
                 0x36,
                 6,
                 {{1, 6, true},
                  {2, 4, true},
                  {3, 2, true},
                  {4, 6, false},
                  {5, 4, false},
                  {6, 2, false},
                  {7, 6, true}}},
        // Mode 3, odd N: N-1 loaded; high (N+1)/2 ticks, low (N-1)/2.
        ModeCase{"mode3-odd",
                 0x36,
                 5,
                 {{1, 4, true},
                  {2, 2, true},
                  {3, 0, true},
                  {4, 4, false},
                  {5, 2, false},
                  {6, 4, true},
                  {9, 4, false}}},
        // Mode 4: OUT low for one tick at terminal count; the count wraps on.
        ModeCase{"mode4", 0x38, 3, {{1, 3, true}, {3, 1, true}, {4, 0, false}, {5, 0xFFFF, true}}},
        // Count 0 is 65536.
        ModeCase{"mode2-zero",
                 0x34,
                 0,
                 {{1, 0, true}, {2, 0xFFFF, true}, {65536, 1, false}, {65537, 0, true}}},
        // BCD: count 0 is 10000 and the count reads in BCD digits.
        ModeCase{
            "mode2-bcd-zero",
            0x35,
            0x0000,
            {{1, 0x0000, true}, {2, 0x9999, true}, {10000, 0x0001, false}, {10001, 0x0000, true}}},
        ModeCase{"mode0-bcd",
                 0x31,
                 0x0012,
                 {{1, 0x0012, false},
                  {3, 0x0010, false},
                  {4, 0x0009, false},
                  {13, 0x0000, true},
                  {14, 0x9999, true}}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// ---- IRQ 0 ----

class PitIrq0 : public ::testing::Test {
 protected:
  PitIrq0() : m_(FixedSettings()) {
    m_.Out(0xA1, 0xFF);  // only the timer: no clock interrupts in the way
    m_.Out(0x21, 0xFE);
    m_.Vectors().Set(0x08, Vector("test.irq0", [this](Regs&) {
                       seen_.push_back(m_.Now() - cost::kHardwareInterrupt);
                       m_.Out(0x20, 0x20);
                     }));
  }
  // Halts through the events due by `t`, then runs on to `t`: an event after it stays due.
  void RunUntil(Time t) {
    while (m_.Clock().NextEventTime(kNever) <= t) m_.Idle();
    if (m_.Now() < t) m_.Work(t - m_.Now());
  }

  Machine m_;
  std::vector<Time> seen_;
};

TEST_F(PitIrq0, BiosSettingRaisesIrq0EveryFullPeriodStartingHalfAPeriodIn) {
  RunUntil(PitTickTime(32768 + 3 * 65536) + Microseconds(10));
  ASSERT_EQ(seen_.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen_[i], PitTickTime(32768 + i * 65536LL)) << i;
  // 18.2065 Hz.
  EXPECT_NEAR(1.0 / ToSeconds(seen_[3] - seen_[2]), 18.2065, 0.0001);
}

// Of the square wave's two edges only the rise, which raises the request, is an event; the
// fall shows in OUT when it is read, and the next rise still makes an edge for the 8259.
TEST_F(PitIrq0, OnlyTheRiseIsAnEventAndTheFallShowsWhenRead) {
  const auto out = [this] {
    m_.Pit().WritePort(0x43, 0xE2);  // read-back: counter 0's status, whose bit 7 is OUT
    return (m_.Pit().ReadPort(0x40) & 0x80) != 0;
  };
  RunUntil(PitTickTime(32768) + Microseconds(10));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(m_.Clock().NextEventTime(kNever), PitTickTime(32768 + 65536));
  EXPECT_TRUE(out());
  RunUntil(PitTickTime(2 * 32768) + Microseconds(10));
  EXPECT_FALSE(out());
  RunUntil(PitTickTime(32768 + 65536) + Microseconds(10));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1], PitTickTime(32768 + 65536));
  EXPECT_TRUE(out());
}

TEST_F(PitIrq0, ModeTwoRaisesIrq0AtEveryReload) {
  // Counter 0 starts in the low half of its square wave: the control word for mode 2 sets
  // OUT high, and that rising edge is itself a request, as on the chip.
  const Time controlAt = m_.Now();
  const std::int64_t w = PitTickAt(m_.Now());
  m_.Pit().WritePort(0x43, 0x34);
  m_.Pit().WritePort(0x40, 0x00);
  m_.Pit().WritePort(0x40, 0x10);  // 4096 ticks
  RunUntil(PitTickTime(w + 1 + 3 * 4096) + Microseconds(10));
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_LT(seen_[0] - controlAt, Microseconds(5));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(seen_[i], PitTickTime(w + 1 + i * 4096LL)) << i;
}

TEST_F(PitIrq0, ModeZeroRaisesIrq0OncePerCountWritten) {
  const std::int64_t w = PitTickAt(m_.Now());
  m_.Pit().WritePort(0x43, 0x30);
  m_.Pit().WritePort(0x40, 0xE8);
  m_.Pit().WritePort(0x40, 0x03);  // 1000 ticks
  RunUntil(m_.Now() + Milliseconds(200));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0], PitTickTime(w + 1 + 1000));
  // A new count re-arms it: one more interrupt, N+1 ticks after the write.
  const std::int64_t w2 = PitTickAt(m_.Now());
  m_.Pit().WritePort(0x40, 0x64);
  m_.Pit().WritePort(0x40, 0x00);
  RunUntil(m_.Now() + Milliseconds(200));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1], PitTickTime(w2 + 1 + 100));
}

// ---- Latches, read-back and byte toggles ----

TEST_F(PitFixture, LatchHoldsTheCountUntilBothBytesAreReadAndIgnoresRepeats) {
  At(5000);
  Write(0x43, 0x34);
  Write(0x40, 0x00);
  Write(0x40, 0x01);  // 256, loaded at 5001
  At(5011);
  Write(0x43, 0x00);  // latch: 256 - 10 = 246
  At(5050);
  Write(0x43, 0x00);  // ignored: the first latch is not read yet
  EXPECT_EQ(Read(0x40), 246);
  At(5060);
  EXPECT_EQ(Read(0x40), 0);          // its MSB
  EXPECT_EQ(ReadWord(0), 256 - 59);  // live again
}

TEST_F(PitFixture, LatchOfAnLsbOnlyCounterIsOneByte) {
  // Counter 1 keeps the BIOS's control 54h: LSB only, mode 2, count 18.
  At(18 * 100 + 5);
  Write(0x43, 0x40);
  At(18 * 100 + 9);
  EXPECT_EQ(Read(0x41), 18 - 5);
  EXPECT_EQ(Read(0x41), 18 - 9);  // the latch was one byte: this read is live
}

TEST_F(PitFixture, ReadAndWriteTogglesAreSeparate) {
  At(100);
  Write(0x43, 0x34);
  Write(0x40, 0x10);  // LSB of the new count
  Read(0x40);         // a read in between moves only the read toggle (to the MSB)
  Write(0x40, 0x00);  // MSB: count 0010h, loaded at 101
  At(103);
  EXPECT_EQ(Read(0x40), 0x00);  // MSB first: the lone read left the read toggle there
  EXPECT_EQ(Read(0x40), 0x0E);
}

TEST_F(PitFixture, PowerOnStatusBytesAreTheBiosSetting) {
  Write(0x43, 0xEE);            // status of all three counters, counts not latched
  EXPECT_EQ(Read(0x40), 0x36);  // OUT low (second half), mode 3, LSB/MSB
  EXPECT_EQ(Read(0x41), 0x94);  // OUT high, mode 2, LSB only
  EXPECT_EQ(Read(0x42), 0xB6);  // gate low: OUT held high, mode 3
}

TEST_F(PitFixture, StatusShowsNullCountUntilTheCountReachesTheElement) {
  At(200);
  Write(0x43, 0x34);
  EXPECT_EQ(Status(0), 0x80 | 0x40 | 0x34);  // mode 2 OUT high, no count yet
  Write(0x40, 0x00);
  Write(0x40, 0x20);
  EXPECT_EQ(Status(0), 0x80 | 0x40 | 0x34);  // written, not yet loaded
  At(201);
  EXPECT_EQ(Status(0), 0x80 | 0x34);
  // In mode 2 a new count waits for the reload: NULL COUNT until then.
  Write(0x40, 0x00);
  Write(0x40, 0x10);
  At(201 + 0x2000 - 1);
  EXPECT_EQ(Status(0) & 0x40, 0x40);
  At(201 + 0x2000);
  EXPECT_EQ(Status(0) & 0x40, 0);
  EXPECT_EQ(ReadWord(0), 0x1000);
}

TEST_F(PitFixture, ReadBackStatusComesBeforeTheLatchedCountAndEachIsHeldUntilRead) {
  At(300);
  Write(0x43, 0x34);
  Write(0x40, 0x00);
  Write(0x40, 0x01);
  At(311);
  Write(0x43, 0xC2);  // count and status of counter 0
  At(320);
  Write(0x43, 0xC2);  // both still unread: ignored
  EXPECT_EQ(Read(0x40), 0xB4);
  EXPECT_EQ(Read(0x40), 256 - 10);
  EXPECT_EQ(Read(0x40), 0x00);
  Write(0x43, 0xE2);  // status only: afterwards reads are live
  EXPECT_EQ(Read(0x40), 0xB4);
  EXPECT_EQ(ReadWord(0), 256 - 19);
}

TEST_F(PitFixture, ModeChangeToBcdShowsInTheStatusAndRestores) {
  // The sequence a program uses to see whether counter 0's mode can be changed.
  Write(0x43, 0xE2);
  const std::uint8_t s0 = Read(0x40);
  Write(0x43, static_cast<std::uint8_t>((s0 & 0x0F) | 0x31));
  Write(0x40, 0);
  Write(0x40, 0);
  Write(0x43, 0xE2);
  EXPECT_EQ(Read(0x40) & 0x0F, 0x07);  // mode 3, BCD
  Write(0x43, static_cast<std::uint8_t>((s0 & 0x0F) | 0x30));
  Write(0x40, 0);
  Write(0x40, 0);
  AdvanceToTick(m_, PitTickAt(m_.Now()) + 1);
  EXPECT_EQ(Status(0) & 0x3F, 0x36);
}

// ---- Reprogramming while counting ----

TEST_F(PitFixture, ModeZeroFirstByteStopsCountingAndDropsOut) {
  At(400);
  Write(0x43, 0x30);
  Write(0x40, 3);
  Write(0x40, 0);
  At(410);
  ASSERT_TRUE(pit_.Out(0));
  const std::uint16_t wrapped = ReadWord(0);
  Write(0x40, 0x20);  // LSB of a new count
  EXPECT_FALSE(pit_.Out(0));
  At(420);
  EXPECT_EQ(ReadWord(0), wrapped);  // frozen
  Write(0x40, 0x00);                // MSB: 20h loads on the next tick
  At(421);
  EXPECT_EQ(ReadWord(0), 0x20);
  At(421 + 0x20);
  EXPECT_TRUE(pit_.Out(0));
}

TEST_F(PitFixture, ModeThreeTakesANewCountAtTheEndOfTheHalf) {
  At(500);
  Write(0x43, 0x36);
  Write(0x40, 100);
  Write(0x40, 0);  // loaded at 501: high 501-550, low from 551
  At(520);
  Write(0x40, 10);
  Write(0x40, 0);
  At(550);
  EXPECT_TRUE(pit_.Out(0));
  EXPECT_EQ(ReadWord(0), 2);  // the old half runs out
  At(551);
  EXPECT_FALSE(pit_.Out(0));  // the low half uses the new count: 5 ticks
  EXPECT_EQ(ReadWord(0), 10);
  At(556);
  EXPECT_TRUE(pit_.Out(0));
}

// ---- Counter 2, its gate and port 61h ----

class PitSpeaker : public PitFixture {
 protected:
  std::uint8_t Port61() { return m_.SystemControl().ReadPort(0x61); }
  void SetPort61(std::uint8_t v) { m_.SystemControl().WritePort(0x61, v); }
  void ProgramCounter2(std::uint16_t count) {
    Write(0x43, 0xB6);
    Write(0x42, static_cast<std::uint8_t>(count));
    Write(0x42, static_cast<std::uint8_t>(count >> 8));
  }
};

TEST_F(PitSpeaker, GateLowHoldsOut2HighAndGateHighRunsTheSquareWave) {
  At(1000);
  ProgramCounter2(8);
  At(1010);
  EXPECT_EQ(Port61() & 0x20, 0x20);  // gate low: OUT2 forced high, not counting
  SetPort61(0x01);                   // gate up: reload on the next tick
  const std::int64_t g = PitTickAt(m_.Now());
  for (int i = 1; i <= 16; ++i) {
    AdvanceToTick(m_, g + i);
    const bool high = ((i - 1) / 4) % 2 == 0;
    EXPECT_EQ((Port61() & 0x20) != 0, high) << i;
  }
  SetPort61(0x00);
  EXPECT_EQ(Port61() & 0x20, 0x20);
}

TEST_F(PitSpeaker, SpeakerSoundsOnlyWithGateDataBitAndATone) {
  SystemControlPort& port = m_.SystemControl();
  ProgramCounter2(0x0600);
  SetPort61(0x02);  // data bit without gate: silent
  EXPECT_FALSE(port.SpeakerOn());
  SetPort61(0x03);
  EXPECT_EQ(Port61() & 0x0F, 0x03);  // the written bits read back
  EXPECT_TRUE(port.SpeakerOn());
  EXPECT_NEAR(port.SpeakerFrequency(), 1193181.67 / 0x600, 0.01);  // about 777 Hz
  EXPECT_EQ(port.BeepsStarted(), 1u);
  SetPort61(0x03);  // still sounding: no new beep
  EXPECT_EQ(port.BeepsStarted(), 1u);
  SetPort61(0x00);
  EXPECT_FALSE(port.SpeakerOn());
  EXPECT_EQ(port.SpeakerFrequency(), 0.0);
  SetPort61(0x03);
  EXPECT_EQ(port.BeepsStarted(), 2u);
  EXPECT_EQ(port.LastBeepStart(), m_.Now());
  // A new tone programmed while the speaker sounds is a new beep when port 61h is written.
  ProgramCounter2(0x0533);
  SetPort61(0x03);
  EXPECT_EQ(port.BeepsStarted(), 3u);
  SetPort61(0x00);
  EXPECT_NEAR(port.LastBeepFrequency(), 1193181.67 / 0x533, 0.01);
  EXPECT_EQ(Port61() & 0x0F, 0x00);
}

TEST_F(PitSpeaker, RefreshBitTogglesAtEveryCounterOneReload) {
  // Counter 1 runs mode 2 with count 18 from tick 0: a rising OUT1 every 18 ticks (15.08 us).
  std::vector<int> bits;
  for (int tick : {5, 17, 18, 35, 36, 54, 54 + 18 * 10}) {
    At(tick);
    bits.push_back((Port61() >> 4) & 1);
  }
  EXPECT_EQ(bits, (std::vector<int>{0, 0, 1, 1, 0, 1, 1}));
}

struct TriggerCase {
  const char* name;
  std::uint8_t control;
  std::vector<Sample> samples;  // ticks after the gate's rising edge
};

class PitTriggered : public PitSpeaker, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(PitTriggered, GateRiseStartsTheCountOnTheNextTick) {
  const TriggerCase& c = GetParam();
  At(3000);
  Write(0x43, c.control);
  Write(0x42, 4);
  Write(0x42, 0);
  At(3050);
  EXPECT_TRUE(pit_.Out(2)) << c.name << ": nothing happens before a trigger";
  EXPECT_EQ(Status(2) & 0x40, 0x40) << c.name << ": the count waits in the register";
  SetPort61(0x01);
  for (const Sample& s : c.samples) {
    At(3050 + s.tick);
    EXPECT_EQ(ReadWord(2), s.count) << c.name << " at +" << s.tick;
    EXPECT_EQ(pit_.Out(2), s.out) << c.name << " at +" << s.tick;
  }
  // Retriggering reloads the count.
  SetPort61(0x00);
  SetPort61(0x01);
  const std::int64_t again = PitTickAt(m_.Now());
  AdvanceToTick(m_, again + 1);
  EXPECT_EQ(ReadWord(2), 4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PitTriggered,
    ::testing::Values(
        // Mode 1: a one-shot pulse, OUT low from the load until terminal count.
        TriggerCase{"mode1", 0xB2, {{1, 4, false}, {3, 2, false}, {4, 1, false}, {5, 0, true}}},
        // Mode 5: OUT low for the one tick at terminal count.
        TriggerCase{"mode5", 0xBA, {{1, 4, true}, {4, 1, true}, {5, 0, false}, {6, 0xFFFF, true}}}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

TEST_F(PitSpeaker, ModeZeroOnCounterTwoPausesWhileTheGateIsLow) {
  At(2000);
  SetPort61(0x01);
  Write(0x43, 0xB0);
  Write(0x42, 50);
  Write(0x42, 0);  // loaded at 2001
  At(2011);
  EXPECT_EQ(ReadWord(2), 40);
  SetPort61(0x00);
  At(2100);
  EXPECT_EQ(ReadWord(2), 40);
  SetPort61(0x01);  // counting resumes from the next tick
  At(2111);
  EXPECT_EQ(ReadWord(2), 30);
}

}  // namespace
}  // namespace platform
