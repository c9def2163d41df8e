// The real timer binary in a private tmux server, 80 x 25: its screens at the three pauses,
// the demonstration's countdown and X characters on the same screen, the exit code 1 and the
// terminal given back. Skips when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tmux.h"

namespace timer_test {
namespace {

using marqelot_test::Lines;
using marqelot_test::RunCommand;

class TmuxTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    Tmux("-f /dev/null new-session -d -x 80 -y 25 \"sh -c 'echo avant; LANG=C.UTF-8 " TIMER_BINARY
         "; echo TIMER-EXIT=\\$?; sleep 120'\"");
  }
  void TearDown() override { Tmux("kill-server"); }

  std::string Tmux(const std::string& arguments) {
    return RunCommand("tmux -L " + socket_ + " " + arguments);
  }
  std::vector<std::string> Screen() { return Lines(Tmux("capture-pane -p")); }
  std::string Row(std::size_t row) {
    const std::vector<std::string> screen = Screen();
    return row < screen.size() ? screen[row] : "";
  }
  // Polls the screen until `seen` accepts it, for at most `seconds`.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& seen, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (seen(Screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForRow(std::size_t row, const std::string& line, int seconds = 20) {
    return WaitFor([&](const auto& s) { return row < s.size() && s[row] == line; }, seconds);
  }
  static bool Contains(const std::vector<std::string>& screen, const std::string& prefix) {
    for (const std::string& line : screen)
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }

  std::string socket_ = "marqelot-timer-" + std::to_string(getpid());
};

TEST_F(TmuxTimer, RunsToItsEndWithAKeyAtEachPause) {
  // First pause: the counters' analysis fills the screen.
  ASSERT_TRUE(
      WaitForRow(23, "Il est possible de changer le mode de fonctionnement du compteur n°0"))
      << Tmux("capture-pane -p");
  EXPECT_EQ(Row(1), "Petit exemple de l'utilisation des routines timer");
  EXPECT_EQ(Row(4), "Etat du compteur n°0");
  Tmux("send-keys Space");

  // Second pause: the measurements and the processor.
  ASSERT_TRUE(WaitFor(
      [](const auto& s) {
        return s.size() > 23 &&
               (s[23] == "On ne pourra pas utiliser le timer du Pentium (bien sûr !!)" ||
                s[23] == "On peut utiliser le timer du Pentium" ||
                s[23] == "l'environnement ne permet pas d'utiliser le timer du Pentium");
      },
      20))
      << Tmux("capture-pane -p");
  const std::vector<std::string> measures = Screen();
  EXPECT_TRUE(Contains(measures, "Fréquence image de la carte vidéo : 70.08"));
  EXPECT_TRUE(Contains(measures, "Fréquence ligne de la carte vidéo : 31."));
  EXPECT_TRUE(Contains(measures, "On a demandé une pause de 500µs, on a mesuré : "));
  EXPECT_TRUE(Contains(measures, "Ce programme est executé sur un "));
  Tmux("send-keys Space");

  // Third pause: the announcement of the demonstration.
  ASSERT_TRUE(WaitForRow(23, "Tapez sur une touche pour commencer")) << Tmux("capture-pane -p");
  EXPECT_EQ(Row(16), "1- Alarme RTC : fixe la durée de la nano-démo à 20 secondes");
  Tmux("send-keys Space");

  // The countdown and the periodic interrupt's X characters share the screen.
  ASSERT_TRUE(WaitFor(
      [](const auto& s) {
        int xs = 0;
        for (const std::string& line : s)
          for (char c : line) xs += c == 'X';
        return s.size() > 24 && s[24].compare(0, 9, "Il reste ") == 0 && xs > 300;
      },
      15))
      << Tmux("capture-pane -p");

  // The end: exit code 1, the terminal back on its normal screen as it was, and the
  // program's last screen left standing on it, ending with its last line.
  ASSERT_TRUE(WaitFor([](const auto& s) { return Contains(s, "TIMER-EXIT="); }, 40))
      << Tmux("capture-pane -p");
  const std::vector<std::string> after = Screen();
  EXPECT_TRUE(Contains(after, "TIMER-EXIT=1"));
  EXPECT_EQ(Tmux("display-message -p '#{alternate_on}'"), "0\n");
  std::vector<std::string> lines;
  std::istringstream history(Tmux("capture-pane -p -S -"));
  for (std::string line; std::getline(history, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "avant");
  const auto exitLine = std::find(lines.begin(), lines.end(), "TIMER-EXIT=1");
  ASSERT_NE(exitLine, lines.begin());
  ASSERT_NE(exitLine, lines.end());
  EXPECT_EQ(*(exitLine - 1), "Et c'est fini ....");
}

}  // namespace
}  // namespace timer_test
