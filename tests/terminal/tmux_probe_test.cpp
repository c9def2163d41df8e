// Drives the probe program in a private tmux server: keys and clicks go in through tmux as a
// person's terminal would send them, the probe shows what int 16h and int 33h gave it, and
// capture-pane reads that back. Skips when tmux is not installed.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/tmux.h"

namespace {

using marqelot_test::TmuxInstalled;
using marqelot_test::TmuxServer;

class TmuxProbe : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    server_ = std::make_unique<TmuxServer>("sh -c 'LANG=C.UTF-8 " MARQELOT_PROBE
                                           "; echo PROBE-EXIT=$?; sleep 60'");
    ASSERT_TRUE(server_->WaitForLine(0, "READY mouse")) << server_->Row(0);
    // The glyphs as UTF-8, and the last cell written without scrolling the screen.
    EXPECT_EQ(server_->Row(24), std::string("CP \u2554\u2550\u2557 \u00e9 \u263a \u25b2") +
                                    std::string(67, ' ') + "#");
  }

  // Sends the tmux key names and checks that the probe's next line is `expected`.
  void ExpectKey(const std::string& keys, const std::string& expected) {
    server_->Tmux("send-keys " + keys);
    ++row_;
    EXPECT_TRUE(server_->WaitForLine(row_, expected))
        << keys << ": got \"" << server_->Row(row_) << "\"";
  }

  std::unique_ptr<TmuxServer> server_;
  std::size_t row_ = 0;
};

TEST_F(TmuxProbe, KeysAndClicksArriveAsBiosPairsAndTheTerminalIsRestored) {
  ExpectKey("F1", "KEY 3B00 F=00");
  ExpectKey("S-F1", "KEY 5400 F=02");
  ExpectKey("BTab", "KEY 0F00 F=02");
  ExpectKey("M-x", "KEY 2D00 F=08");
  ExpectKey("C-NPage", "KEY 7600 F=04");
  ExpectKey("C-Home", "KEY 7700 F=04");
  ExpectKey("S-Up", "KEY 4800 F=02");
  ExpectKey("C-c", "KEY 2E03 F=04");
  ExpectKey("Home", "KEY 4700 F=00");
  ExpectKey("End", "KEY 4F00 F=00");
  ExpectKey("a", "KEY 1E61 F=00");
  ExpectKey("Escape", "KEY 011B F=00");
  // ESC [ < 0 ; 11 ; 6 M and m: a left click on column 11, row 6 (1-based).
  ExpectKey("-H 1b 5b 3c 30 3b 31 31 3b 36 4d", "PRESS 1 10,5 F=00");
  ExpectKey("-H 1b 5b 3c 30 3b 31 31 3b 36 6d", "RELEASE 0 10,5 F=00");
  // The same with Shift (button code 4) on column 30, row 12.
  ExpectKey("-H 1b 5b 3c 34 3b 33 30 3b 31 32 4d", "PRESS 1 29,11 F=02");
  ExpectKey("-H 1b 5b 3c 34 3b 33 30 3b 31 32 6d", "RELEASE 0 29,11 F=02");

  // "q" ends the probe: the pane is back on the normal screen with the shell's output.
  server_->Tmux("send-keys q");
  bool ended = false;
  for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
    for (const std::string& line : server_->Screen()) ended |= line == "PROBE-EXIT=0";
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(server_->Tmux("display-message -p '#{alternate_on}'"), "0\n");
  // The probe's lines were on the alternate screen: none is left on the normal one.
  for (const std::string& line : server_->Screen()) EXPECT_EQ(line.find("KEY"), std::string::npos);
  EXPECT_EQ(server_->Tmux("display-message -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n");
}

}  // namespace
