// Runs the screen probe on the terminal frontend in a private tmux server: the box and the
// message box must stand at their cells, and the keys and a click sent through tmux must
// arrive as the viewer's key pairs with the right shift flags. Skips when tmux is missing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/tmux.h"

namespace {

using marqelot_test::TmuxInstalled;
using marqelot_test::TmuxServer;

std::string Repeat(const std::string& glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

class ScreenProbeOnTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    server_ = std::make_unique<TmuxServer>("sh -c 'LANG=C.UTF-8 " MARQELOT_SCREEN_PROBE
                                           "; echo PROBE-EXIT=$?; sleep 60'");
    ASSERT_TRUE(server_->WaitForLine(0, "READY mouse")) << server_->Row(0);
  }

  // Sends tmux key names; the probe's next line (rows 1-10, round and round) must be
  // `expected`.
  void ExpectLine(const std::string& keys, const std::string& expected) {
    server_->Tmux("send-keys " + keys);
    const std::size_t row = ++lines_ % 10;
    EXPECT_TRUE(server_->WaitForLine(row, expected))
        << keys << ": got \"" << server_->Row(row) << "\"";
  }

  std::unique_ptr<TmuxServer> server_;
  int lines_ = 0;
};

TEST_F(ScreenProbeOnTmux, BoxAndMessageStandAtTheirCellsAndKeysArriveAsPairs) {
  // DrawBox(12, 20, 4, 41, ...) on rows 12-15, columns 20-60, with the message box
  // ("Abandon Utilisateur.", 20 characters) drawn over it on rows 11-13, columns 28-51.
  const std::string h = "\u2500", v = "\u2502";
  EXPECT_EQ(server_->Row(10), std::string(27, ' ') + "\u250c" + Repeat(h, 22) + "\u2510");
  EXPECT_EQ(server_->Row(11), std::string(19, ' ') + "\u250c" + Repeat(h, 7) + v +
                                  " Abandon Utilisateur. " + v + Repeat(h, 8) + "\u2510");
  EXPECT_EQ(server_->Row(12), std::string(19, ' ') + v + std::string(7, ' ') + "\u2514" +
                                  Repeat(h, 22) + "\u2518" + std::string(8, ' ') + v);
  EXPECT_EQ(server_->Row(13), std::string(19, ' ') + v + std::string(39, ' ') + v);
  EXPECT_EQ(server_->Row(14), std::string(19, ' ') + "\u2514" + Repeat(h, 39) + "\u2518");

  ExpectLine("F1", "PAIR 3B 1 F=00");
  ExpectLine("S-F1", "PAIR 54 1 F=02");
  ExpectLine("BTab", "PAIR 0F 1 F=02");
  ExpectLine("M-x", "PAIR 2D 1 F=08");
  ExpectLine("C-NPage", "PAIR 76 1 F=04");
  ExpectLine("C-Home", "PAIR 77 1 F=04");
  ExpectLine("S-Up", "PAIR 48 1 F=02");
  ExpectLine("C-c", "PAIR 03 0 F=04");
  ExpectLine("a", "PAIR 61 0 F=00");
  // ESC [ < 0 ; 11 ; 6 M, then m: a left click on column 11, row 6 (1-based).
  ExpectLine("-H 1b 5b 3c 30 3b 31 31 3b 36 4d", "PRESS 10,5 F=00");
  ExpectLine("-H 1b 5b 3c 30 3b 31 31 3b 36 6d", "RELEASE 10,5 F=00");

  server_->Tmux("send-keys q");
  EXPECT_TRUE(server_->WaitForText("PROBE-EXIT=0"));
  EXPECT_EQ(server_->Tmux("display-message -p '#{alternate_on}'"), "0\n");
}

}  // namespace
