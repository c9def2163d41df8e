// Keys that come faster than the program reads them (a paste: one terminal write of any
// length) wait in the frontend's queue and reach the 15-key type-ahead buffer as it empties:
// every key arrives, in order, up to the queue's capacity; the flush the viewer does on
// purpose still takes every key typed before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/bios/bios.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/pc/host_key_queue.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

namespace fs = std::filesystem;

constexpr platform::KeyStroke kCtrlF{0x06, 0x21};

// All of `keys` due at the same moment, as a terminal hands over a paste; then the viewer runs.
void Paste(ViewerRun& run, platform::HeadlessFrontend& frontend,
           const std::vector<platform::KeyStroke>& keys) {
  for (const platform::KeyStroke& key : keys) frontend.KeyAt(run.Machine().Now(), key);
  run.Run();
}

// 200 keys whose every one counts: pairs of a letter and Backspace (a lost Backspace leaves its
// letter in the field), then `text` and Enter (lost once more than 15 keys were dropped).
std::vector<platform::KeyStroke> TwoHundredKeys(std::string_view text) {
  std::vector<platform::KeyStroke> keys;
  const std::size_t pairs = (200 - text.size() - 1) / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    keys.push_back(keys::Char(static_cast<char>('a' + i % 26)));
    keys.push_back(keys::kBackspace);
  }
  while (keys.size() + text.size() + 1 < 200) keys.push_back(keys::Char(' '));
  for (const char c : text) keys.push_back(keys::Char(c));
  keys.push_back(keys::kEnter);
  EXPECT_EQ(keys.size(), 200u);
  return keys;
}

std::string Lines() {
  std::string source = "@chapter Sommaire\n";
  for (int i = 1; i <= 60; ++i) {
    source += i == 45 ? "|Ligne 45 : le mot cherche.\n" : "|Ligne " + std::to_string(i) + ".\n";
  }
  return source;
}

TEST(Paste, TwoHundredKeysIntoTheFindBoxArriveWhole) {
  ViewerRun run(Lines());
  run.Press(kCtrlF);
  ASSERT_NE(run.Screen().find("Rechercher ?"), std::string::npos) << run.Screen();
  Paste(run, run.Frontend(), TwoHundredKeys("cherche"));
  const std::string screen = run.Screen();
  EXPECT_EQ(screen.find("Rechercher ?"), std::string::npos) << "Enter, the 200th key, came";
  EXPECT_NE(screen.find("Ligne 45 : le mot cherche."), std::string::npos) << screen;
  EXPECT_EQ(run.Frontend().RefusedKeys(), 0u);
}

TEST(Paste, TwoHundredKeysIntoThePrintDialogArriveWhole) {
  ViewerRun run(Lines());
  run.Press(keys::kAltP);
  run.Press(keys::Char('D'));
  Paste(run, run.Frontend(), TwoHundredKeys("COLLE.TXT"));
  for (int turns = 0; turns < 10000 && !fs::exists(run.Directory() / "COLLE.TXT"); ++turns) {
    run.Run();
  }
  for (int turns = 0; turns < 1000; ++turns) run.Run();
  std::ifstream printed(run.Directory() / "COLLE.TXT");
  ASSERT_TRUE(printed) << "the name, typed after 190 keys, and Enter came\n" << run.Screen();
  std::stringstream text;
  text << printed.rdbuf();
  EXPECT_NE(text.str().find("Ligne 45 : le mot cherche."), std::string::npos);
}

// The viewer empties the keyboard after each page command (a chapter opened): the keys pasted
// behind the Enter that opened it go too, queued or not, as every key typed before a flush
// does on a PC. A "Z" that got through would open the chapter named Z.
TEST(Paste, TheFlushAfterAChapterChangeTakesTheQueuedKeysToo) {
  ViewerRun run(
      "@chapter Sommaire\n|\\(Suite\\)\n@chapter Suite\n|Ceci est Suite.\n"
      "@chapter Z\n|Ceci est Z.\n");
  std::vector<platform::KeyStroke> keys = {keys::kEnter};
  for (int i = 0; i < 40; ++i) keys.push_back(keys::Char('Z'));
  Paste(run, run.Frontend(), keys);
  EXPECT_NE(run.Screen().find("Ceci est Suite."), std::string::npos) << run.Screen();
  EXPECT_FALSE(run.Frontend().HasPendingInput());
  run.Press(keys::Char('Z'));
  EXPECT_NE(run.Screen().find("Ceci est Z."), std::string::npos) << "Z typed after it opens Z";
}

// The queue on a bare machine: the buffer takes 15 keys, the rest wait in order; a full queue
// refuses.
TEST(HostKeyQueue, FeedsTheTypeAheadBufferAsItEmptiesAndRefusesBeyondItsCapacity) {
  platform::Machine machine;
  platform::HostKeyQueue queue;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(queue.Add(keys::Char(static_cast<char>('a' + i))));
  }
  auto read = [&] {
    platform::Regs r;
    r.SetAh(0x00);
    machine.Int(0x16, r);
    return static_cast<char>(r.Al());
  };
  EXPECT_TRUE(queue.Feed(machine));
  machine.DeliverInterrupts();
  EXPECT_EQ(queue.size(), 5u) << "15 keys in the buffer";
  EXPECT_FALSE(queue.Feed(machine)) << "no room: nothing moves";
  EXPECT_EQ(read(), 'a');
  EXPECT_EQ(read(), 'b');
  EXPECT_TRUE(queue.Feed(machine));
  EXPECT_EQ(queue.size(), 3u);
  for (char expected = 'c'; expected <= 'q'; ++expected) {
    queue.Feed(machine);
    EXPECT_EQ(read(), expected);
  }
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(read(), 'r');
  EXPECT_EQ(read(), 's');
  EXPECT_EQ(read(), 't');

  platform::HostKeyQueue full;
  for (std::size_t i = 0; i < platform::HostKeyQueue::kCapacity; ++i) {
    ASSERT_TRUE(full.Add(keys::Char('x')));
  }
  EXPECT_FALSE(full.Add(keys::Char('y')));
  EXPECT_EQ(full.size(), platform::HostKeyQueue::kCapacity);
}

}  // namespace
}  // namespace viewer::testing
