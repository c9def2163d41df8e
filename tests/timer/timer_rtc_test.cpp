// The timer program's clock routines and demonstration handlers, watched at the ports.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/devices/rtc.h"
#include "platform/devices/system_control_port.h"
#include "platform/dos/dos.h"
#include "tests/support/param_names.h"
#include "tests/timer/port_trace.h"
#include "timer/timer.h"

namespace timer_test {
namespace {

using Trace = std::vector<std::string>;

platform::MachineSettings At(int hour, int minute, int second) {
  platform::MachineSettings settings;
  settings.startTime = platform::DateTime{1994, 6, 15, hour, minute, second, 0};
  return settings;
}

struct RtcFixture : ::testing::Test {
  platform::Machine machine{At(10, 20, 30)};
  timer::TIMER program{machine};
  PortLog log;
  PortTrace rtc{machine, 0x70, 0x71, machine.Rtc(), log};
};

// Bit 7 of the index byte is set while a register is in use (8Ah is register 0Ah, 80h is register
// 00h). The closing write of 00 clears it again and leaves the index at 0. A single poll of
// register A is enough here, as no update is due just after the start.
TEST_F(RtcFixture, LitRtcWaitsForNoUpdateBeforeReadingATimeRegister) {
  EXPECT_EQ(program.LitRTC(0x00), 0x30);
  EXPECT_EQ(log.entries, (Trace{"out 70 8A", "in 71", "out 70 80", "in 71", "out 70 00"}));
  EXPECT_EQ(program.CliCpt, 0);
  EXPECT_TRUE(machine.InterruptsEnabled());
}

TEST_F(RtcFixture, LitRtcPollsRegisterAThroughAnUpdateAndReadsTheNewSecond) {
  // The first update ends one second after switch-on; update in progress 1 ms before it.
  machine.Work(platform::Milliseconds(999));
  // The machine started at 30 seconds, so 31h shows that the read came after the update and not
  // before it.
  EXPECT_EQ(program.LitRTC(0x00), 0x31);
  // Besides showing that more than one poll took place, this keeps the unsigned subtraction below
  // from wrapping on a short log.
  ASSERT_GT(log.entries.size(), 7u);
  // Each poll logs two entries, an index write and a read. The last three entries belong to the
  // read of the seconds: 8 entries would give (8 - 3) / 2 = 2 polls.
  const std::size_t polls = (log.entries.size() - 3) / 2;
  EXPECT_GT(polls, 100u) << "about 1 ms of polling";
  for (std::size_t i = 0; i < polls; ++i) {
    EXPECT_EQ(log.entries[2 * i], "out 70 8A");
    EXPECT_EQ(log.entries[2 * i + 1], "in 71");
  }
  EXPECT_EQ(Trace(log.entries.end() - 3, log.entries.end()),
            (Trace{"out 70 80", "in 71", "out 70 00"}));
  EXPECT_GE(machine.Now(), platform::Seconds(1));
}

TEST_F(RtcFixture, LitRtcKeepsInterruptsOffFromTheUpdateCheckToTheRead) {
  // An interrupt between the update check and the read could let an update start before the
  // byte is read: a timer request raised during the check is served only once the index is 0.
  machine.Vectors().Set(0x08, platform::Vector("test.irq0", [this](platform::Regs&) {
                          log.entries.emplace_back("irq0");
                          machine.Out(0x20, 0x20);
                        }));
  bool raised = false;
  log.onAccess = [&](const std::string& entry) {
    if (entry == "in 71" && !raised) {
      raised = true;
      machine.Pic().PulseIrq(0);
    }
  };
  EXPECT_EQ(program.LitRTC(0x00), 0x30);
  EXPECT_EQ(log.entries, (Trace{"out 70 8A", "in 71", "out 70 80", "in 71", "out 70 00", "irq0"}));
}

TEST_F(RtcFixture, LitRtcReadsAControlRegisterWithoutWaiting) {
  machine.Work(platform::Milliseconds(999));  // an update in progress changes nothing here
  // Register B at 02h means 24-hour mode with BCD values, and no update halt.
  EXPECT_EQ(program.LitRTC(0x0B), 0x02);
  EXPECT_EQ(log.entries, (Trace{"out 70 8B", "in 71", "out 70 00"}));
}

// The chip's index range ends at 3Fh. An empty log means that even the closing index write is left
// out for a refused register.
TEST_F(RtcFixture, RegistersAbove3FhAreNeitherReadNorWritten) {
  EXPECT_EQ(program.LitRTC(0x40), 0);
  program.EcritRTC(0x40, 0x55);
  EXPECT_EQ(program.LitRTC(0xFF), 0);
  EXPECT_TRUE(log.entries.empty());
}

// Register B is read first (02h), written back with its halt bit (02h | 80h = 82h), and restored
// once the minutes are written. This keeps an update from changing the time registers halfway
// through the write.
TEST_F(RtcFixture, EcritRtcHaltsUpdatesAroundATimeRegister) {
  program.EcritRTC(0x01, 0x05);
  EXPECT_EQ(log.entries, (Trace{"out 70 8B", "in 71", "out 71 82", "out 70 81", "out 71 05",
                                "out 70 8B", "out 71 02", "out 70 00"}));
  log.entries.clear();
  EXPECT_EQ(program.LitRTC(0x01), 0x05);
  EXPECT_EQ(program.LitRTC(0x0B), 0x02) << "register B is back as it was";
}

TEST_F(RtcFixture, EcritRtcWritesAControlRegisterDirectly) {
  program.EcritRTC(0x0A, 0x22);
  EXPECT_EQ(log.entries, (Trace{"out 70 8A", "out 71 22", "out 70 00"}));
  // Bit 7 of register A is the chip's own update-in-progress flag, not a stored bit, so it is
  // masked out of the comparison.
  EXPECT_EQ(program.LitRTC(0x0A) & 0x7F, 0x22);
}

// The alarm 20 seconds ahead, computed on the BCD byte.
struct AlarmCase {
  std::uint8_t seconds, alarm;
};
class AlarmSeconds : public ::testing::TestWithParam<AlarmCase> {};
TEST_P(AlarmSeconds, AreBcdSecondsPlus20Modulo60) {
  EXPECT_EQ(timer::AlarmSecondsIn20(GetParam().seconds), GetParam().alarm);
}
// 45h and 59h pass the minute (45 + 20 - 60 = 5, 59 + 20 - 60 = 19), 40h lands exactly on 60 and
// must give 00h, and 39h gives 59h, the highest result without a wrap.
INSTANTIATE_TEST_SUITE_P(Bcd, AlarmSeconds,
                         ::testing::Values(AlarmCase{0x45, 0x05}, AlarmCase{0x40, 0x00},
                                           AlarmCase{0x39, 0x59}, AlarmCase{0x00, 0x20},
                                           AlarmCase{0x59, 0x19}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return marqelot_test::RowName(
                               info.index, "seconds " + marqelot_test::Hex(c.seconds));
                         });

TEST(ItPF, WritesXAtScatteredEvenOffsetsLeavingTheAttributes) {
  platform::Machine machine;
  timer::TIMER program{machine};
  for (int i = 0; i < 4000; i += 2) machine.Memory().Write16(0xB800, i, 0x1E20);
  std::vector<int> offsets;
  for (int call = 0; call < 4; ++call) {
    program.ItPF();
    offsets.push_back(program.pos & 0xFFFE);
  }
  EXPECT_EQ(offsets, (std::vector<int>{6, 30, 156, 780}));
  for (int offset : offsets) EXPECT_EQ(machine.Memory().Read16(0xB800, offset), 0x1E58);
}

TEST(ItPF, SkipsPositionsBeyondTheScreenAndReachesEveryCell) {
  platform::Machine machine;
  timer::TIMER program{machine};
  std::vector<bool> written(2000, false);
  for (int call = 0; call < 4001; ++call) {
    program.ItPF();
    ASSERT_LE(program.pos, 4000);
    written[(program.pos & 0xFFFE) / 2] = true;
  }
  // A sequence of positions that fell into a short cycle would leave cells unmarked and fail here.
  for (int cell = 0; cell < 2000; ++cell) EXPECT_TRUE(written[cell]) << cell;
}

// A clock chip whose register C gives a scripted series of flags.
class ScriptedRtc : public platform::PortDevice {
 public:
  explicit ScriptedRtc(std::deque<std::uint8_t> flags) : flags_(std::move(flags)) {}
  std::uint8_t ReadPort(std::uint16_t port) override {
    // The index is compared without bit 7 because the program selects register C as 8Ch. Once the
    // script runs out the answer is 0, no flag, which lets a handler that rereads until nothing
    // remains come to its end.
    if (port != 0x71 || (index_ & 0x7F) != 0x0C || flags_.empty()) return 0;
    const std::uint8_t next = flags_.front();
    flags_.pop_front();
    return next;
  }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x70) index_ = value;
  }

 private:
  std::deque<std::uint8_t> flags_;
  std::uint8_t index_ = 0;
};

TEST(ItRTC, ServesUpdateBeforePeriodicAndRereadsRegisterCUntilNoFlagRemains) {
  platform::Machine machine;
  timer::TIMER program{machine};
  ScriptedRtc chip({0xD0, 0x40, 0x00});  // update ended and periodic, then periodic, then none
  PortLog log;
  PortTrace rtc{machine, 0x70, 0x71, chip, log};
  PortTrace pit{machine, 0x40, 0x43, machine.Pit(), log};
  PortTrace control{machine, 0x61, 0x61, machine.SystemControl(), log};
  PortTrace master{machine, 0x20, 0x21, machine.Pic(), log};
  PortTrace slave{machine, 0xA0, 0xA1, machine.Pic(), log};
  bool xBeforeBeep = true;
  log.onAccess = [&](const std::string& access) {
    if (access == "out 43 B6") xBeforeBeep = machine.Memory().Read8(0xB800, 6) == 'X';
  };

  platform::Regs regs;
  program.ItRTC(regs);

  const Trace readC = {"out 70 8C", "in 71", "out 70 00"};
  Trace expected = readC;
  for (const char* beep : {"out 43 B6", "out 42 00", "out 42 06", "in 61", "out 61 *"})
    expected.push_back(beep);
  expected.insert(expected.end(), readC.begin(), readC.end());
  expected.insert(expected.end(), readC.begin(), readC.end());
  expected.push_back("out A0 20");
  expected.push_back("out 20 20");
  // The speaker write keeps what port 61h read back; only its two low bits are the program's.
  ASSERT_GT(log.entries.size(), 7u);
  ASSERT_EQ(log.entries[7].substr(0, 7), "out 61 ");
  EXPECT_EQ(std::stoi(log.entries[7].substr(7), nullptr, 16) & 0x03, 0x03);
  log.entries[7] = "out 61 *";
  EXPECT_EQ(log.entries, expected);
  EXPECT_FALSE(xBeforeBeep) << "the update-ended beep comes before the periodic X";
  EXPECT_EQ(program.DureeDemo, 1);
  EXPECT_EQ(program.CptSound, 3);
  EXPECT_EQ(program.DemoFlag, 0);
  EXPECT_EQ(machine.Memory().Read8(0xB800, 6), 'X');
  EXPECT_EQ(machine.Memory().Read8(0xB800, 30), 'X');
  EXPECT_EQ(program.pos, 31);
}

TEST(ItRTC, TheAlarmSetsTheDemonstrationFlag) {
  platform::Machine machine;
  timer::TIMER program{machine};
  // A0h is the request bit 80h with the alarm flag 20h, and nothing else.
  ScriptedRtc chip({0xA0, 0x00});
  PortLog log;
  PortTrace rtc{machine, 0x70, 0x71, chip, log};
  platform::Regs regs;
  program.ItRTC(regs);
  EXPECT_EQ(program.DemoFlag, 1);
  EXPECT_EQ(program.DureeDemo, 0);
  // Without a periodic flag no X is drawn, so `pos` keeps its starting value.
  EXPECT_EQ(program.pos, 1);
}

// ---- remise_a_l_heure ----

TEST(RemiseALHeure, SetsTheDosDateAndTimeFromTheClockChip) {
  platform::MachineSettings settings = At(10, 20, 30);
  settings.dosVersion = 320;  // a DOS that keeps its own clock without writing the chip's
  platform::Machine machine{settings};
  machine.Dos().SetDate(1990, 1, 1);
  machine.Dos().SetTime(1, 2, 3, 0);
  timer::TIMER program{machine};
  EXPECT_EQ(program.remise_a_l_heure(), 0);
  const platform::DateTime now = machine.Dos().GetDateTime();
  EXPECT_EQ(now.year, 1994);
  EXPECT_EQ(now.month, 6);
  EXPECT_EQ(now.day, 15);
  EXPECT_EQ(now.hour, 10);
  EXPECT_EQ(now.minute, 20);
  EXPECT_EQ(now.second, 30);
  EXPECT_GE(now.hundredths, 50);
}

// A clock chip that passes midnight just after its date has been read once: the first reading
// gives 15 June 1994 at 23:59:59, every later one 16 June at 00:00:00.
class ClockAtMidnight : public platform::PortDevice {
 public:
  std::uint8_t ReadPort(std::uint16_t port) override {
    if (port != 0x71) return 0xFF;
    switch (index_) {
      case 0x00:
        return afterMidnight_ ? 0x00 : 0x59;
      case 0x02:
        return afterMidnight_ ? 0x00 : 0x59;
      case 0x04:
        return afterMidnight_ ? 0x00 : 0x23;
      case 0x07: {
        const std::uint8_t day = afterMidnight_ ? 0x16 : 0x15;
        afterMidnight_ = true;
        return day;
      }
      case 0x08:
        return 0x06;
      case 0x09:
        return 0x94;
      case 0x0A:
        return 0x26;
      case 0x0B:
        return 0x02;
      case 0x32:
        return 0x19;
      default:
        return 0;
    }
  }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    if (port == 0x70) index_ = value & 0x7F;
  }

 private:
  std::uint8_t index_ = 0;
  bool afterMidnight_ = false;
};

TEST(RemiseALHeure, ReadsTheDateAgainWhenMidnightPassedDuringTheReading) {
  platform::Machine machine{At(12, 0, 0)};
  timer::TIMER program{machine};
  ClockAtMidnight chip;
  machine.Ports().Map(0x70, 0x71, &chip);
  EXPECT_EQ(program.remise_a_l_heure(), 0);
  const platform::DateTime now = machine.Dos().GetDateTime();
  EXPECT_EQ(now.day, 16) << "not the day before, with the new day's time";
  EXPECT_EQ(now.month, 6);
  EXPECT_EQ(now.year, 1994);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 0);
}

TEST(RemiseALHeure, GivesUpWhenATimerTickPassesWhileTheClockIsBusy) {
  platform::Machine machine{At(10, 20, 30)};
  machine.Dos().SetDate(1990, 1, 1);
  timer::TIMER program{machine};
  // Register A with the update-in-progress bit stuck: the BIOS reports a stopped clock and the
  // program asks again until a tick of the BIOS clock has passed.
  class BusyClock : public platform::PortDevice {
   public:
    std::uint8_t ReadPort(std::uint16_t) override { return 0xA6; }
    void WritePort(std::uint16_t, std::uint8_t) override {}
  } chip;
  machine.Ports().Map(0x70, 0x71, &chip);
  EXPECT_EQ(program.remise_a_l_heure(), 1);
  EXPECT_EQ(machine.Dos().GetDateTime().year, 1990) << "the DOS date stays as it was";
}

}  // namespace
}  // namespace timer_test
