// A character typed that the PC cannot take: it waits among the host's keys for those typed
// before it to be read, the machine keeps it apart from the keyboard's buffer until the
// program takes it, and it goes once the program has moved on (a key read, a mouse button,
// the keyboard emptied, a newer one).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/bios/mouse_driver.h"
#include "platform/core/machine.h"
#include "platform/dos/dos.h"
#include "platform/pc/host_key_queue.h"

namespace platform {
namespace {

constexpr UntypableCharacter kDownArrow{0x2193};
constexpr UntypableCharacter kEuro{0x20AC};

KeyStroke Letter(char c) {
  return KeyStroke{static_cast<std::uint8_t>(c), 0, 0};
}

// int 16h: whether a key waits, and the next key's character.
bool KeyWaiting(Machine& machine) {
  Regs r;
  r.SetAh(0x01);
  machine.Int(0x16, r);
  return !r.zero;
}
char ReadKey(Machine& machine) {
  Regs r;
  r.SetAh(0x00);
  machine.Int(0x16, r);
  return static_cast<char>(r.Al());
}

TEST(UntypableCharacter, ComesInItsPlaceAmongTheKeysAndOnlyOnce) {
  Machine machine;
  HostKeyQueue queue;
  ASSERT_TRUE(queue.Add(Letter('a')));
  ASSERT_TRUE(queue.Add(kDownArrow));
  ASSERT_TRUE(queue.Add(Letter('b')));
  EXPECT_TRUE(queue.Feed(machine));
  machine.DeliverInterrupts();
  // 'a' was typed before it: the character waits until 'a' is read.
  EXPECT_EQ(machine.TakeUntypableCharacter(), std::nullopt);
  EXPECT_EQ(ReadKey(machine), 'a');
  EXPECT_TRUE(queue.Feed(machine));
  EXPECT_TRUE(queue.empty());
  // 'b' is in the buffer already, and the character, asked for first, comes before it.
  EXPECT_TRUE(KeyWaiting(machine));
  EXPECT_EQ(machine.TakeUntypableCharacter(), kDownArrow.codePoint);
  EXPECT_EQ(machine.TakeUntypableCharacter(), std::nullopt);
  EXPECT_EQ(ReadKey(machine), 'b');
  EXPECT_FALSE(KeyWaiting(machine)) << "the buffer held no trace of it";
}

// The character typed first, then 'b', then what the program does before it asks.
struct ForgetCase {
  const char* name;
  std::function<void(Machine&)> act;
  std::optional<char32_t> taken;
};

class UntypableForgotten : public ::testing::TestWithParam<ForgetCase> {};

TEST_P(UntypableForgotten, WhenTheProgramHasMovedOn) {
  Machine machine;
  HostKeyQueue queue;
  queue.Add(kDownArrow);
  queue.Add(Letter('b'));
  queue.Feed(machine);
  machine.DeliverInterrupts();
  GetParam().act(machine);
  EXPECT_EQ(machine.TakeUntypableCharacter(), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UntypableForgotten,
    ::testing::Values(
        ForgetCase{"NothingDone", [](Machine&) {}, kDownArrow.codePoint},
        ForgetCase{"KeyPolled", [](Machine& m) { KeyWaiting(m); }, kDownArrow.codePoint},
        ForgetCase{"KeyRead", [](Machine& m) { ReadKey(m); }, std::nullopt},
        ForgetCase{"MousePressed",
                   [](Machine& m) {
                     m.Mouse().HandleEvent({MouseEvent::Kind::kPress, 3, 3, button::kLeft, false});
                   },
                   std::nullopt},
        ForgetCase{"KeyboardEmptiedByDos", [](Machine& m) { m.Dos().FlushKeyboard(0x00, {}); },
                   std::nullopt},
        ForgetCase{"MachineReset", [](Machine& m) { m.Reset(); }, std::nullopt}),
    [](const ::testing::TestParamInfo<ForgetCase>& info) { return std::string(info.param.name); });

// Several in a row: a program that asks after each poll gets every one, in order; one that
// polls past a character without taking it has it replaced by the next, and nothing stays
// stuck behind them. (A bare machine's polls feed nothing: the test feeds, as a frontend does
// at each poll.)
TEST(UntypableCharacter, SeveralInARowComeOneAPoll) {
  Machine machine;
  HostKeyQueue queue;
  for (const UntypableCharacter c : {kDownArrow, kEuro}) queue.Add(c);
  queue.Add(Letter('c'));
  EXPECT_TRUE(queue.Feed(machine));
  EXPECT_FALSE(queue.Feed(machine)) << "the second waits for a poll";
  EXPECT_FALSE(KeyWaiting(machine));
  EXPECT_EQ(machine.TakeUntypableCharacter(), kDownArrow.codePoint);
  EXPECT_TRUE(queue.Feed(machine));
  EXPECT_TRUE(queue.empty());
  machine.DeliverInterrupts();
  EXPECT_TRUE(KeyWaiting(machine));
  EXPECT_EQ(machine.TakeUntypableCharacter(), kEuro.codePoint);
  EXPECT_EQ(ReadKey(machine), 'c');
}

TEST(UntypableCharacter, OnePolledPastIsReplacedByTheNext) {
  Machine machine;
  HostKeyQueue queue;
  for (const UntypableCharacter c : {kDownArrow, kEuro}) queue.Add(c);
  queue.Add(Letter('c'));
  queue.Feed(machine);
  EXPECT_FALSE(KeyWaiting(machine));
  EXPECT_TRUE(queue.Feed(machine)) << "the poll found no taker: the euro and 'c' follow";
  EXPECT_TRUE(queue.empty());
  machine.DeliverInterrupts();
  EXPECT_EQ(machine.TakeUntypableCharacter(), kEuro.codePoint);
  EXPECT_EQ(ReadKey(machine), 'c');
}

}  // namespace
}  // namespace platform
