// A reader at rest on the terminal frontend, with host time from the test's own clock: the
// frontend does not wake at each timer tick while the page waits for a key, and when the key
// comes, emulated time (the BIOS tick count, the clock, the screen the ticks led to) is what
// the headless frontend gives for the same rest. With a button held the viewer has ticks to
// count, and the frontend wakes at each of them.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/machine.h"
#include "platform/dos/dos_names.h"
#include "platform/terminal/terminal_frontend.h"
#include "viewer/app/marqelot_program.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

using std::chrono::milliseconds;
using HostClock = platform::terminal::HostTime::Clock;

// Host time that moves only when the frontend sleeps: each sleep lasts its whole timeout,
// or ends when the next scripted input is due, which is then typed into the terminal. The
// script's times count from the first sleep longer than a tick (the first screen is up and
// the viewer rests), as a headless run's count from its first wait for input.
class ScriptedHostTime final : public platform::terminal::HostTime {
 public:
  explicit ScriptedHostTime(int master) : master_(master) {}

  // `bytes` typed `after` the previous input (or the start); `before` is called just before.
  void TypeAfter(milliseconds after, std::string bytes, std::function<void()> before = {}) {
    last_ += after;
    script_.push_back({Clock::time_point{} + last_, std::move(bytes), std::move(before)});
  }
  // Sleeps since the script started.
  bool Done() const { return script_.empty(); }
  int Sleeps() const { return sleeps_; }

  Clock::time_point Now() override { return now_; }
  int Sleep(int watchFd, std::span<epoll_event> events, milliseconds timeout) override {
    const int count = static_cast<int>(events.size());
    if (!started_ && timeout > milliseconds(100)) {
      started_ = true;
      for (Typed& typed : script_) typed.at += now_ - Clock::time_point{};
    }
    if (!started_) {
      now_ += timeout;
      return epoll_wait(watchFd, events.data(), count, 0);
    }
    ++sleeps_;
    if (!script_.empty() && script_.front().at <= now_ + timeout) {
      now_ = std::max(now_, script_.front().at);
      if (script_.front().before) script_.front().before();
      const std::string& bytes = script_.front().bytes;
      if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "could not type into the terminal";
      }
      script_.pop_front();
      // The terminal hands typed bytes on a moment later, in real time.
      return epoll_wait(watchFd, events.data(), count, 5000);
    }
    now_ += timeout;
    return epoll_wait(watchFd, events.data(), count, 0);
  }

 private:
  struct Typed {
    Clock::time_point at;  // from the epoch until the script starts
    std::string bytes;
    std::function<void()> before;
  };
  int master_;
  Clock::time_point now_{std::chrono::hours(1)};
  Clock::duration last_{};  // the last scripted input's time from the start
  bool started_ = false;
  std::deque<Typed> script_;
  int sleeps_ = 0;
};

// A pseudo-terminal of 80 x 25 whose output is read and dropped, so that frames never block.
class DrainedPty {
 public:
  DrainedPty() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    reader_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, 10) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
      }
    });
  }
  ~DrainedPty() {
    stop_ = true;
    reader_.join();
    close(master_);
    close(slave_);
  }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

std::string LongBook() {
  std::string source = "@book\n@chapter Sommaire\n";
  for (int i = 1; i <= 400; ++i) source += "|Ligne " + std::to_string(i) + "\n";
  return source;
}

// What the ticks of a run came to.
struct Figures {
  std::uint32_t biosTicks = 0;  // 0040:006C
  platform::Time now = 0;
  std::string screen;
};

Figures FiguresOf(platform::Machine& machine, std::string screen) {
  return {static_cast<std::uint32_t>(machine.Memory().Read16(0x40, 0x6C) |
                                     machine.Memory().Read16(0x40, 0x6E) << 16),
          machine.Now(), std::move(screen)};
}

struct RestCase {
  const char* name;
  int restMs;  // at the page before the first PgDn
  int holdMs;  // then the left button held on the window's bottom row (0: none)
};

class ViewerAtRest : public ::testing::TestWithParam<RestCase> {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("marqelot-rest-" + std::to_string(::getpid()) + "-" + GetParam().name);
    std::filesystem::create_directories(directory_);
    book_ = directory_ / "BOOK.EXE";
    WriteBook(LongBook(), book_);
    settings_.programPath = platform::DosPathFor(book_);
    settings_.currentDirectory = directory_.string();
    settings_.startTime = platform::DateTime{};
    settings_.pacing = platform::Pacing::kResponsive;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path directory_, book_;
  platform::MachineSettings settings_;
};

// The bottom row of the page window, where a held left button repeats Down.
constexpr int kBottomRow = 23;
constexpr int kColumn = 40;
constexpr milliseconds kAfterKey{1200};
constexpr milliseconds kBeforeConfirm{300};

Figures OnHeadless(const RestCase& c, const std::filesystem::path& book,
                   platform::MachineSettings settings) {
  ViewerRun run(book, settings);
  run.PressLater(keys::kPgDn, c.restMs);
  run.Run();
  // The next key comes a while after the last input, as on the terminal: after the release
  // the held button's last pause runs to its end first.
  platform::Time lastInput = run.Machine().Now();
  if (c.holdMs > 0) {
    run.Hold(kBottomRow, kColumn, platform::button::kLeft, c.holdMs);
    lastInput += platform::Milliseconds(c.holdMs);
  }
  const std::string screen = run.Screen();
  run.PressAt(keys::kAltX, lastInput + platform::Milliseconds(kAfterKey.count()));
  run.Run();
  run.PressLater(keys::Char('O'), static_cast<int>(kBeforeConfirm.count()));
  run.Run();
  EXPECT_TRUE(run.Finished());
  return FiguresOf(run.Machine(), screen);
}

Figures OnTerminal(const RestCase& c, const platform::MachineSettings& settings, int* sleeps) {
  DrainedPty pty;
  ScriptedHostTime host(pty.Master());
  host.TypeAfter(milliseconds(c.restMs), "\x1b[6~");  // PgDn
  if (c.holdMs > 0) {
    const std::string at = std::to_string(kColumn) + ";" + std::to_string(kBottomRow);
    host.TypeAfter(milliseconds(0), "\x1b[<0;" + at + "M");
    host.TypeAfter(milliseconds(c.holdMs), "\x1b[<0;" + at + "m");
  }
  platform::Machine machine(settings);
  std::string screen;
  host.TypeAfter(kAfterKey, "\x1bx",  // Alt+X
                 [&] { screen = platform::ScreenToText(platform::TakeScreenSnapshot(machine)); });
  host.TypeAfter(kBeforeConfirm, "O");
  platform::terminal::TerminalOptions options;
  options.inputFd = options.outputFd = pty.Slave();
  options.hostTime = &host;
  {
    platform::terminal::TerminalFrontend frontend(options);
    machine.SetFrontend(&frontend);
    try {
      viewer::MarqelotEntry(machine);
    } catch (const platform::ProgramExit&) {
    }
    machine.SetFrontend(nullptr);
  }
  EXPECT_TRUE(host.Done());
  *sleeps = host.Sleeps();
  return FiguresOf(machine, screen);
}

TEST_P(ViewerAtRest, EmulatedTimeAfterTheRestIsTheHeadlessOne) {
  const RestCase& c = GetParam();
  int sleeps = 0;
  const Figures terminal = OnTerminal(c, settings_, &sleeps);
  const Figures headless = OnHeadless(c, book_, settings_);
  EXPECT_EQ(terminal.screen, headless.screen);
  const double seconds = (c.restMs + c.holdMs + kAfterKey.count() + kBeforeConfirm.count()) / 1e3;
  if (c.holdMs == 0) {
    EXPECT_EQ(terminal.biosTicks, headless.biosTicks);
    // The same ticks at the same moments: within one pass of the page's key loop.
    EXPECT_NEAR(static_cast<double>(terminal.now), static_cast<double>(headless.now),
                static_cast<double>(platform::Milliseconds(2)));
    // Asleep until each key, or for a few seconds at most: far fewer sleeps than the
    // 18.2 ticks a second it rested through.
    EXPECT_LT(sleeps, 40 + seconds / 4) << seconds * 18.2 << " ticks";
  } else {
    // While the button is held the viewer wakes at each tick, and each wait forgives the
    // work done since the last one (a repeated Down and its page), as responsive pacing does:
    // emulated time runs ahead of the headless run's by that work, about 1 % of the time
    // held, and never behind it (no tick is lost).
    EXPECT_GT(sleeps, c.holdMs / 55) << "a held button is counted tick by tick";
    EXPECT_GE(terminal.now, headless.now);
    EXPECT_LE(terminal.now - headless.now, platform::Milliseconds(c.holdMs) / 80);
    EXPECT_LE(terminal.biosTicks - headless.biosTicks, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rests, ViewerAtRest,
    ::testing::Values(RestCase{"Short", 300, 0}, RestCase{"JustUnderTheLimit", 4990, 0},
                      RestCase{"SeveralLimits", 12'700, 0}, RestCase{"AMinute", 61'000, 0},
                      RestCase{"ShortThenHeld", 300, 900}, RestCase{"LongThenHeld", 9'000, 2'000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer::testing
