// The terminal going away under the real viewer: its emulator closes the pseudo-terminal's
// master side once the first screen is drawn. The viewer ends at once, killed by SIGHUP as a
// hang-up ends it, also when it was started with SIGHUP ignored (`trap "" HUP`, nohup), where
// only the terminal's end tells it; it spends no processor time meanwhile, and a script's
// host program that was running goes with it.
#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/viewer_pty/viewer_on_pty.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A book whose start chapter is a script that runs a host program: it writes its process id
// into programme.pid (in the viewer's directory) and waits, long after any test is over.
constexpr const char* kScriptSource =
    "@chapter Sommaire\n"
    "|Ceci est Sommaire.\n"
    "@chapter Introduction\n"
    "type: E\n"
    "|CLS 7\n"
    "|*echo $$ > programme.pid; echo attend; exec sleep 300\n"
    "|PAUSE\n";

double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class ViewerHangUp : public viewer_pty::ViewerOnPty {
 protected:
  fs::path BuildScriptBook() const {
    const fs::path source = dir_ / "script.book";
    std::ofstream(source) << kScriptSource;
    return Build(source);
  }

  // The process id that the script's program wrote, once it has written it; 0 after 20 s.
  pid_t ProgramId() const {
    for (int i = 0; i < 2000; ++i) {
      pid_t pid = 0;
      std::ifstream(dir_ / "programme.pid") >> pid;
      if (pid > 0) return pid;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return 0;
  }
};

struct HangUpCase {
  const char* name;
  bool ignoreHangUp;
  bool script;  // the book's script is running a host program; else the sample book
};

void PrintTo(const HangUpCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosedTerminal : public ViewerHangUp, public testing::WithParamInterface<HangUpCase> {};

TEST_P(ClosedTerminal, EndsTheViewerAsAHangUpWithoutSpinningAndEndsItsProgram) {
  const HangUpCase& c = GetParam();
  const fs::path book = c.script ? BuildScriptBook() : Build(MARQELOT_SAMPLE_DIR);
  const int master = Start(book, c.ignoreHangUp);
  ASSERT_GE(master, 0);
  std::string output;
  const bool drawn =
      ReadUntil(master, c.script ? "attend" : "Bienvenue dans le livre d'exemple", output);
  const pid_t program = c.script && drawn ? ProgramId() : 0;
  close(master);  // the terminal emulator goes away
  int status = 0;
  rusage usage{};
  // It takes milliseconds; a viewer that keeps reading its gone terminal is still running
  // after a second.
  const bool ended = WaitForEnd(milliseconds(1000), status, usage);
  ASSERT_TRUE(drawn) << output;
  EXPECT_TRUE(ended) << "still running a second after its terminal went away";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
  // Starting and drawing the first screen take a few hundredths of a second, even under the
  // sanitizers; reading a gone terminal over and over takes a whole core while it lasts.
  EXPECT_LT(CpuSeconds(usage), 0.5) << "processor time used";
  if (c.script) {
    ASSERT_GT(program, 0);
    const int found = kill(program, 0);
    const int error = errno;
    if (found == 0) kill(program, SIGKILL);  // not left behind by a failed run
    EXPECT_EQ(found, -1) << "the script's program " << program << " outlived the viewer";
    EXPECT_EQ(error, ESRCH);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedTerminal,
                         testing::Values(HangUpCase{"SampleHangUpIgnored", true, false},
                                         HangUpCase{"SampleHangUpDefault", false, false},
                                         HangUpCase{"ProgramHangUpIgnored", true, true},
                                         HangUpCase{"ProgramHangUpDefault", false, true}),
                         [](const testing::TestParamInfo<HangUpCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
