// The terminal frontend on a pseudo-terminal: what it does to the terminal's modes, what it
// sends, how input and waiting behave, and that every way out gives the terminal back.

#include "platform/terminal/terminal_frontend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/terminal/run_on_terminal.h"

namespace platform::terminal {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::string_view kAlternateScreenOn = "\x1b[?1049h";
constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";
constexpr const char* kTooSmall = "Agrandissez le terminal \xc3\xa0 80 \xc3\x97 25 au moins";

bool Raw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_iflag & (ICRNL | IXON)) == 0;
}

// A pseudo-terminal whose far side the test plays: it reads everything the frontend sends (so
// the frontend never blocks on a full buffer) and types into it. Tests that fork start the
// reading thread only after the fork: a child forked while another thread holds a lock (the
// allocator's) would wait for it for ever.
enum class Reading { kNow, kLater };

class Pty {
 public:
  explicit Pty(Reading reading = Reading::kNow, int columns = 80, int rows = 25) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    // The terminal starts cooked, as a shell leaves it.
    termios t{};
    tcgetattr(slave_, &t);
    t.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(slave_, TCSANOW, &t);
    if (reading == Reading::kNow) StartReading();
  }
  ~Pty() {
    HangUp();
    close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  void StartReading() {
    reader_ = std::thread([this] { ReadLoop(); });
  }
  int Slave() const { return slave_; }
  int Master() const { return master_; }
  // The terminal emulator goes away: its side is closed, and the terminal hangs up.
  void HangUp() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Type(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits up to a few seconds for `text` to have been sent after position `from`.
  bool WaitForOutput(std::string_view text, std::size_t from = 0) {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (output_.find(text, from) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }
  termios Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  void ReadLoop() {
    while (!stop_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::thread reader_;
};

TerminalOptions OptionsFor(const Pty& pty) {
  TerminalOptions options;
  options.inputFd = options.outputFd = pty.Slave();
  return options;
}

std::uint16_t ReadKey(Machine& machine) {
  Regs r;
  r.ax = 0x0000;
  machine.Int(0x16, r);
  return r.ax;
}

TEST(TerminalFrontend, TakesTheTerminalOverAndGivesItBack) {
  Pty pty;
  const termios before = pty.Modes();
  {
    TerminalFrontend frontend(OptionsFor(pty));
    EXPECT_TRUE(Raw(pty.Modes()));
    ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn));
    EXPECT_TRUE(pty.WaitForOutput("\x1b[?1002h\x1b[?1006h"));
  }
  EXPECT_EQ(pty.Modes().c_lflag, before.c_lflag);
  EXPECT_EQ(pty.Modes().c_iflag, before.c_iflag);
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
  const std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[?1002l", out.find(kAlternateScreenOn)), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h", out.find(kAlternateScreenOn)), std::string::npos);
}

// Where the profile asks for ESC-prefixed Alt, mode 1036 is saved and set at the start and
// restored at the end; the mouse modes and the alternate screen follow the profile too.
TEST(TerminalFrontend, SavesAndRestoresMode1036WhereTheProfileAsks) {
  Pty pty;
  TerminalOptions options = OptionsFor(pty);
  options.profile.metaSendsEscape = true;
  options.profile.mouse = MouseTracking::kNone;
  { TerminalFrontend frontend(options); }
  ASSERT_TRUE(pty.WaitForOutput("\x1b[?1036r"));
  const std::string out = pty.Output();
  const std::size_t set = out.find("\x1b[?1036s\x1b[?1036h");
  ASSERT_NE(set, std::string::npos) << out;
  EXPECT_GT(out.find("\x1b[?1036r"), set);
  EXPECT_EQ(out.find("\x1b[?1002h"), std::string::npos) << "no mouse asked for";
}

// Keys the program does not read wait in the frontend's queue: a burst far beyond the
// type-ahead buffer's 15 keys is kept whole, in order, up to the queue's capacity; beyond it
// the terminal's bell says that keys were refused.
TEST(TerminalFrontend, KeysBeyondTheBufferWaitAndBeyondTheQueueRingTheBell) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  auto peek = [&] {
    Regs r;
    r.ax = 0x0100;
    machine.Int(0x16, r);
  };
  auto takeIn = [&] {
    for (int i = 0; i < 20; ++i) {
      peek();
      std::this_thread::sleep_for(milliseconds(2));
    }
  };
  // 200 keys, none read yet: the first 15 in the buffer, the rest behind them, all in order.
  for (int i = 0; i < 200; ++i) pty.Type(std::string(1, static_cast<char>('a' + i % 26)));
  takeIn();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(ReadKey(machine) & 0xFF, static_cast<unsigned>('a' + i % 26)) << "key " << i;
  }
  EXPECT_EQ(pty.Output().find('\a'), std::string::npos);
  // More than the queue and the buffer hold together: the bell.
  const std::size_t most = HostKeyQueue::kCapacity + 15;
  for (std::size_t typed = 0; typed < most + 100; typed += 500) {
    pty.Type(std::string(500, 'x'));
    takeIn();
  }
  EXPECT_TRUE(pty.WaitForOutput("\a"));
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, RefusesWhatIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalOptions options;
  options.inputFd = fds[0];
  options.outputFd = fds[1];
  EXPECT_THROW(TerminalFrontend frontend(options), std::runtime_error);
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalFrontend, ShowsTheMachinesScreen) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  machine.PokeWord(0xB800, (3 * 80 + 5) * 2, 0x1E41);  // yellow A on blue at row 4, column 6
  frontend.Wait(machine, machine.Now() + Milliseconds(30), WaitReason::kHalt);
  EXPECT_TRUE(pty.WaitForOutput("\x1b[0;93;44mA"));
  // The DAC holds the standard colours: the terminal keeps its own.
  EXPECT_EQ(pty.Output().find("\x1b]4;"), std::string::npos);
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, CtrlCIsAKeyAndEscWaitsForItsTimeout) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  pty.Type("\x03");
  EXPECT_EQ(ReadKey(machine), 0x2E03);
  pty.Type("\x1b");
  EXPECT_EQ(ReadKey(machine), 0x011B);
  pty.Type("\x1b[6;5~");
  EXPECT_EQ(ReadKey(machine), 0x7600);
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, WaitSleepsUntilTheDeadlineInRealTime) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  const Time deadline = machine.Now() + Milliseconds(60);
  const auto start = steady_clock::now();
  EXPECT_EQ(frontend.Wait(machine, deadline, WaitReason::kInput), deadline);
  // Emulated time may lead real time by a few milliseconds, never more.
  EXPECT_GE(steady_clock::now() - start, milliseconds(50));
}

TEST(TerminalFrontend, InputEndsAWaitEarly) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  pty.Type("k");
  const Time deadline = machine.Now() + Seconds(20);
  const Time woke = frontend.Wait(machine, deadline, WaitReason::kInput);
  EXPECT_LT(woke, deadline);
  EXPECT_GE(woke, machine.Now());
  EXPECT_EQ(ReadKey(machine), 0x256B);
  machine.SetFrontend(nullptr);
}

// A character the PC cannot take, typed on the terminal, ends a rest as a key does; the program
// that asks for it gets it before the key typed after it.
TEST(TerminalFrontend, ACharacterThePcCannotTakeEndsARestAndComesBeforeTheNextKey) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  machine.RestUntilInput();
  pty.Type("\u2193x");
  const auto start = steady_clock::now();
  const Time deadline = machine.Now() + Seconds(20);
  EXPECT_LT(frontend.Wait(machine, deadline, WaitReason::kRest), deadline);
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(2)) << "the rest went on";
  EXPECT_EQ(machine.TakeUntypableCharacter(), U'\u2193');
  EXPECT_FALSE(machine.Resting());
  EXPECT_EQ(ReadKey(machine), 0x2D78);
  EXPECT_EQ(machine.TakeUntypableCharacter(), std::nullopt);
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, PollsLookAtTheTerminalAgainOnceTheProgramRanOnFromAQuietWait) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  // A wait that ends at its deadline with nothing typed lets the polls right after it skip
  // the terminal; once the program has reached a pacing point, a poll reads what came.
  const Time deadline = machine.Now() + Milliseconds(5);
  ASSERT_EQ(frontend.Wait(machine, deadline, WaitReason::kInput), deadline);
  frontend.Pace(machine);
  pty.Type("k");
  std::this_thread::sleep_for(milliseconds(20));
  frontend.PollInput(machine);
  EXPECT_TRUE(machine.Keyboard().HasStroke());
  EXPECT_EQ(ReadKey(machine), 0x256B);
  machine.SetFrontend(nullptr);
}

// A rest that a key ends after its deadline runs the ticks it slept through first, then gives
// the key; from then on the program's pacing points read the terminal again, as they did
// before the rest (a print job's waits look at the keyboard that way, between two reads of a
// slow printer).
TEST(TerminalFrontend, AfterARestAndItsCatchUpPacingPointsReadTheTerminalAgain) {
  Pty pty;
  Machine machine;
  // The viewer's pacing, whose pacing points do not wait out a lead.
  machine.SetPacing(Pacing::kResponsive);
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  std::thread typist([&pty] {
    std::this_thread::sleep_for(milliseconds(30));
    pty.Type("k");
  });
  const Time deadline = machine.Now() + Milliseconds(5);
  EXPECT_EQ(frontend.Wait(machine, deadline, WaitReason::kRest), deadline);
  typist.join();
  EXPECT_EQ(ReadKey(machine), 0x256B);
  pty.Type("x");
  std::this_thread::sleep_for(milliseconds(20));
  frontend.Pace(machine);
  EXPECT_TRUE(machine.Keyboard().HasStroke()) << "the pacing point did not read the key";
  machine.SetFrontend(nullptr);
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The frontend's output once it has stopped growing for a while.
std::string SettledOutput(Pty& pty) {
  std::string before = pty.Output();
  for (;;) {
    std::this_thread::sleep_for(milliseconds(60));
    std::string now = pty.Output();
    if (now == before) return now;
    before = std::move(now);
  }
}

TEST(TerminalFrontend, AWaitSendsAFrameOnlyWhenTheScreenChanged) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  machine.PokeWord(0xB800, (3 * 80 + 5) * 2, 0x1E41);
  frontend.Wait(machine, machine.Now() + Milliseconds(5), WaitReason::kHalt);
  ASSERT_TRUE(pty.WaitForOutput("\x1b[0;93;44mA"));
  const std::string shown = SettledOutput(pty);
  // Waits at an unchanged screen send nothing, however many there are.
  for (int i = 0; i < 5; ++i)
    frontend.Wait(machine, machine.Now() + Milliseconds(5), WaitReason::kInput);
  EXPECT_EQ(SettledOutput(pty), shown);
  // A change goes out at the next wait, within the frame interval of the last frame sent
  // when input came in between: the answer to a key is never held back.
  pty.Type("k");
  frontend.Wait(machine, machine.Now() + Seconds(5), WaitReason::kInput);
  machine.PokeWord(0xB800, (3 * 80 + 5) * 2, 0x1E42);
  frontend.Wait(machine, machine.Now() + Milliseconds(2), WaitReason::kHalt);
  EXPECT_TRUE(pty.WaitForOutput("\x1b[0;93;44mB", shown.size()));
  EXPECT_EQ(ReadKey(machine), 0x256B);
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, AShortRunBetweenWaitsIsShownWholeWhenItWaits) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  frontend.Wait(machine, machine.Now() + Milliseconds(2), WaitReason::kInput);
  const std::size_t before = SettledOutput(pty).size();
  // A quiet wait longer than the frame interval: the last frame is old when the run starts.
  frontend.Wait(machine, machine.Now() + Milliseconds(30), WaitReason::kInput);
  // Two halves of a drawing, with the program running on between them, then a wait: one frame
  // at the wait, nothing half drawn before it and nothing held back after it.
  machine.PokeWord(0xB800, (3 * 80 + 5) * 2, 0x1E41);
  frontend.Pace(machine);
  machine.PokeWord(0xB800, (3 * 80 + 6) * 2, 0x1E42);
  frontend.Pace(machine);
  frontend.Wait(machine, machine.Now() + Milliseconds(2), WaitReason::kHalt);
  ASSERT_TRUE(pty.WaitForOutput("AB", before)) << pty.Output().substr(before);
  const std::string frames = SettledOutput(pty).substr(before);
  EXPECT_EQ(Count(frames, "\x1b[4;6H"), 1u) << frames;
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, DrawingWithoutWaitingIsShownAFewTimesASecondNotAtEveryChange) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  const std::size_t before = SettledOutput(pty).size();
  const auto end = steady_clock::now() + milliseconds(300);
  int changes = 0;
  while (steady_clock::now() < end) {
    machine.PokeWord(0xB800, (3 * 80 + 5) * 2, static_cast<std::uint16_t>(0x1E41 + changes % 26));
    frontend.Pace(machine);
    ++changes;
  }
  const std::size_t frames = Count(SettledOutput(pty).substr(before), "\x1b[0;93;44m");
  // About 60 frames a second (fewer when the host is busy), and nothing like one per change.
  EXPECT_GE(frames, 5u);
  EXPECT_LE(frames, 30u);
  EXPECT_GT(changes, 1000);
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, ResponsivePacingForgivesTheLeadAtAWaitAndKeepsTheWaitsRealLength) {
  Pty pty;
  MachineSettings settings;
  settings.pacing = Pacing::kResponsive;
  Machine machine(settings);
  TerminalFrontend frontend(OptionsFor(pty));
  frontend.Wait(machine, machine.Now(), WaitReason::kHalt);  // real time starts here
  // Half a second of work: under exact pacing the program would be made to wait it out.
  machine.Clock().AdvanceTo(machine.Now() + Milliseconds(500));
  for (int i = 0; i < 3; ++i) frontend.Pace(machine);
  const auto start = steady_clock::now();
  const Time deadline = machine.Now() + Milliseconds(60);
  EXPECT_EQ(frontend.Wait(machine, deadline, WaitReason::kHalt), deadline);
  const auto waited = steady_clock::now() - start;
  EXPECT_GE(waited, milliseconds(59)) << "a wait lasts its real time, from where the clock stands";
  EXPECT_LT(waited, milliseconds(400)) << "the work's lead is not waited out";
}

TEST(TerminalFrontend, ExactPacingWaitsOutTheLead) {
  Pty pty;
  Machine machine;  // exact by default
  TerminalFrontend frontend(OptionsFor(pty));
  const auto start = steady_clock::now();
  frontend.Wait(machine, machine.Now(), WaitReason::kHalt);  // real time starts here
  machine.Clock().AdvanceTo(machine.Now() + Milliseconds(200));
  const Time deadline = machine.Now() + Milliseconds(60);
  frontend.Wait(machine, deadline, WaitReason::kHalt);
  EXPECT_GE(steady_clock::now() - start, milliseconds(250));
}

TEST(TerminalFrontend, TooSmallTerminalGetsAMessageUntilResized) {
  Pty pty(Reading::kNow, 60, 20);
  Machine machine;
  TerminalOptions options = OptionsFor(pty);
  TerminalFrontend frontend(options);
  machine.SetFrontend(&frontend);
  machine.PokeWord(0xB800, 0, 0x0748);  // "H" in the top left corner
  frontend.Wait(machine, machine.Now() + Milliseconds(30), WaitReason::kHalt);
  ASSERT_TRUE(pty.WaitForOutput(kTooSmall));
  EXPECT_EQ(pty.Output().find("mH"), std::string::npos);
  // Input still arrives while the message shows.
  pty.Type("z");
  EXPECT_EQ(ReadKey(machine), 0x2C7A);
  const std::size_t mark = pty.Output().size();
  pty.Resize(80, 25);
  raise(SIGWINCH);  // the kernel signals only the terminal's own session; this test is not in it
  frontend.Wait(machine, machine.Now() + Milliseconds(40), WaitReason::kHalt);
  EXPECT_TRUE(pty.WaitForOutput("\x1b[2J", mark));
  EXPECT_TRUE(pty.WaitForOutput("\x1b[0;37;40mH", mark));
  machine.SetFrontend(nullptr);
}

TEST(TerminalFrontend, ChangedPaletteIsResetAtTheEnd) {
  Pty pty;
  Machine machine;
  {
    TerminalFrontend frontend(OptionsFor(pty));
    machine.SetFrontend(&frontend);
    machine.Out(0x3C8, 0x01);  // DAC entry 1 (blue) becomes bright red
    machine.Out(0x3C9, 63);
    machine.Out(0x3C9, 0);
    machine.Out(0x3C9, 0);
    frontend.Wait(machine, machine.Now() + Milliseconds(30), WaitReason::kHalt);
    EXPECT_TRUE(pty.WaitForOutput("\x1b]4;4;rgb:ff/00/00"));
    machine.SetFrontend(nullptr);
  }
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
  const std::string out = pty.Output();
  EXPECT_LT(out.rfind("\x1b]104"), out.rfind(kAlternateScreenOff));
  EXPECT_GT(out.rfind("\x1b]104"), out.find("\x1b]4;4;"));
}

TEST(TerminalFrontend, SpeakerBeepRingsTheBell) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  Regs beep;
  beep.ax = 0x0E07;  // teletype BEL: the BIOS beeps
  machine.Int(0x10, beep);
  frontend.Wait(machine, machine.Now() + Milliseconds(30), WaitReason::kHalt);
  EXPECT_TRUE(pty.WaitForOutput("\a"));
  machine.SetFrontend(nullptr);
}

// ---- Every way out, in a child process on its own terminal. ----

struct EndCase {
  const char* name;
  int signal;
};

class TerminalRestoredOnSignal : public testing::TestWithParam<EndCase> {};

TEST_P(TerminalRestoredOnSignal, RestoresThenEndsAsTheSignalWould) {
  const int sig = GetParam().signal;
  Pty pty(Reading::kLater);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child that hangs ends, and the test fails instead of hanging
    TerminalOptions options = OptionsFor(pty);
    TerminalFrontend frontend(options);
    raise(sig);
    _exit(99);  // not reached: the signal ends the process
  }
  pty.StartReading();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Ended by the signal (or, for faults under the address sanitizer, by its report).
  const bool bySignal = WIFSIGNALED(status) && WTERMSIG(status) == sig;
  const bool bySanitizerReport = WIFEXITED(status) && WEXITSTATUS(status) != 99 &&
                                 WEXITSTATUS(status) != 0 &&
                                 (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE);
  EXPECT_TRUE(bySignal || bySanitizerReport) << "status " << status;
  EXPECT_FALSE(Raw(pty.Modes()));
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
  const std::string out = pty.Output();
  EXPECT_LT(out.find(kAlternateScreenOn), out.find(kAlternateScreenOff));
  EXPECT_NE(out.find("\x1b[?1002l"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalRestoredOnSignal,
                         testing::Values(EndCase{"Int", SIGINT}, EndCase{"Term", SIGTERM},
                                         EndCase{"Hup", SIGHUP}, EndCase{"Quit", SIGQUIT},
                                         EndCase{"Segv", SIGSEGV}, EndCase{"Abrt", SIGABRT},
                                         EndCase{"Bus", SIGBUS}, EndCase{"Fpe", SIGFPE}),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

// The terminal going away under a program that waits for a key (the hang-up shows at the
// frontend's sleep) or that draws without waiting (its next frame cannot be written): the
// frontend ends the process as a hang-up, although SIGHUP is ignored here and the terminal is
// not even the child's controlling one, so that no SIGHUP would come anyway.
struct GoneCase {
  const char* name;
  bool waitsForAKey;
};

void PrintTo(const GoneCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalGone : public testing::TestWithParam<GoneCase> {};

TEST_P(TerminalGone, EndsTheProcessAsAHangUpEvenWithSigHupIgnored) {
  Pty pty(Reading::kLater);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child that runs on ends, and the test fails instead of hanging
    signal(SIGHUP, SIG_IGN);
    close(pty.Master());  // only the test's copy keeps the terminal
    Machine machine;
    TerminalFrontend frontend(OptionsFor(pty));
    machine.SetFrontend(&frontend);
    for (std::uint16_t i = 0;; ++i) {
      if (GetParam().waitsForAKey) {
        ReadKey(machine);
      } else {
        machine.PokeWord(0xB800, 0, static_cast<std::uint16_t>(0x0741 + i % 26));
        frontend.Pace(machine);
      }
    }
  }
  pty.StartReading();
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn));
  pty.HangUp();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(Programs, TerminalGone,
                         testing::Values(GoneCase{"WaitingForAKey", true},
                                         GoneCase{"DrawingWithoutWaiting", false}),
                         [](const testing::TestParamInfo<GoneCase>& info) {
                           return std::string(info.param.name);
                         });

// Forks a child that runs, on the pty, a program reading keys until "q" and ending with exit
// code `code`. `prepare` runs in the child first and chooses its process group.
pid_t ForkKeyReaderUntilQ(Pty& pty, std::uint8_t code, void (*prepare)()) {
  const pid_t child = fork();
  if (child != 0) return child;
  alarm(20);  // a child that hangs ends, and the test fails instead of hanging
  prepare();
  dup2(pty.Slave(), STDIN_FILENO);
  dup2(pty.Slave(), STDOUT_FILENO);
  Machine machine;
  _exit(RunOnTerminal(machine, [code](Machine& m) {
    while ((ReadKey(m) & 0xFF) != 'q') {
    }
    throw ProgramExit{code};
  }));
}

TEST(TerminalRestored, ForAStopAndTakenAgainWhenContinued) {
  Pty pty(Reading::kLater);
  // A group of its own, whose parent is in another group of the session: the system then
  // honours stop signals even when the test runs in an orphaned group (under setsid).
  const pid_t child = ForkKeyReaderUntilQ(pty, 5, [] { setpgid(0, 0); });
  ASSERT_GE(child, 0);
  pty.StartReading();
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn));
  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status)) << "status " << status;
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
  EXPECT_FALSE(Raw(pty.Modes())) << "a stopped program leaves the terminal as it found it";
  const std::size_t givenBack = pty.Output().find(kAlternateScreenOff);

  kill(child, SIGCONT);
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn, givenBack)) << "taken again";
  ASSERT_TRUE(pty.WaitForOutput("\x1b[2J", givenBack));
  EXPECT_TRUE(Raw(pty.Modes()));
  pty.Type("q");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << "status " << status;
  EXPECT_FALSE(Raw(pty.Modes()));
}

// Ctrl+Z stops the program as the signal does: the terminal given back, taken again on the
// continue, and the key itself never reaches the program.
TEST(TerminalRestored, CtrlZSuspendsAndTheProgramGoesOnWhenContinued) {
  Pty pty(Reading::kLater);
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);
    setpgid(0, 0);
    dup2(pty.Slave(), STDIN_FILENO);
    dup2(pty.Slave(), STDOUT_FILENO);
    Machine machine;
    _exit(RunOnTerminal(machine, [](Machine& m) {
      std::uint16_t key = 0;
      while ((key & 0xFF) != 'q') {
        key = ReadKey(m);
        if ((key & 0xFF) == 0x1A) throw ProgramExit{9};  // Ctrl+Z reached the program
      }
      throw ProgramExit{7};
    }));
  }
  ASSERT_GE(child, 0);
  pty.StartReading();
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn));
  pty.Type("\x1a");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status)) << "status " << status;
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
  EXPECT_FALSE(Raw(pty.Modes()));
  const std::size_t givenBack = pty.Output().find(kAlternateScreenOff);
  kill(child, SIGCONT);
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn, givenBack)) << "taken again";
  EXPECT_TRUE(Raw(pty.Modes()));
  pty.Type("q");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "status " << status;
}

TEST(TerminalRestored, TakenAgainAtOnceWhenTheSystemDiscardsTheStop) {
  Pty pty(Reading::kLater);
  // A session of its own makes an orphaned process group: stop signals are discarded.
  const pid_t child = ForkKeyReaderUntilQ(pty, 6, [] { setsid(); });
  ASSERT_GE(child, 0);
  pty.StartReading();
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn));
  kill(child, SIGTSTP);
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
  const std::size_t givenBack = pty.Output().find(kAlternateScreenOff);
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn, givenBack)) << "the program runs on";
  EXPECT_TRUE(Raw(pty.Modes()));
  pty.Type("q");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << "status " << status;
}

TEST(TerminalRestored, OnExitWithoutUnwinding) {
  Pty pty(Reading::kLater);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child that hangs ends, and the test fails instead of hanging
    static std::optional<TerminalFrontend> frontend;  // never destroyed: exit() skips it
    frontend.emplace(OptionsFor(pty));
    std::exit(7);
  }
  pty.StartReading();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
  EXPECT_FALSE(Raw(pty.Modes()));
  EXPECT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
}

TEST(RunOnTerminal, HandsBackTheProgramsExitCode) {
  Pty pty(Reading::kLater);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child that hangs ends, and the test fails instead of hanging
    dup2(pty.Slave(), STDIN_FILENO);
    dup2(pty.Slave(), STDOUT_FILENO);
    Machine machine;
    const int code = RunOnTerminal(machine, [](Machine& m) {
      if (ReadKey(m) == 0x2E03) throw ProgramExit{42};  // Ctrl-C: a key, not a kill
    });
    _exit(code);
  }
  pty.StartReading();
  ASSERT_TRUE(pty.WaitForOutput(kAlternateScreenOn));
  pty.Type("\x03");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "status " << status;
  EXPECT_FALSE(Raw(pty.Modes()));
  EXPECT_TRUE(pty.WaitForOutput(kAlternateScreenOff));
}

// On a terminal that cannot place the cursor the program never starts: one line on standard
// error, exit code 1, and not a byte nor a mode change for the terminal.
TEST(RunOnTerminal, RefusesATerminalThatCannotPlaceTheCursor) {
  Pty pty(Reading::kLater);
  int errorPipe[2];
  ASSERT_EQ(pipe(errorPipe), 0);
  const termios before = pty.Modes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    dup2(pty.Slave(), STDIN_FILENO);
    dup2(pty.Slave(), STDOUT_FILENO);
    dup2(errorPipe[1], STDERR_FILENO);
    setenv("TERM", "dumb", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    Machine machine;
    bool started = false;
    const int code = RunOnTerminal(machine, [&](Machine&) { started = true; });
    _exit(started ? 99 : code);
  }
  close(errorPipe[1]);
  pty.StartReading();
  std::string error;
  char buffer[256];
  for (ssize_t n; (n = read(errorPipe[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
  close(errorPipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_EQ(error,
            "Terminal indisponible : le terminal \u00ab dumb \u00bb ne sait pas placer le "
            "curseur\n");
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(pty.Output(), "");
  const termios after = pty.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// Motion without a button moves the driver's pointer: int 33h reports the new cell with no
// button down.
TEST(TerminalFrontend, MotionWithoutAButtonMovesThePointer) {
  Pty pty;
  Machine machine;
  TerminalFrontend frontend(OptionsFor(pty));
  machine.SetFrontend(&frontend);
  Regs reset;
  machine.Int(0x33, reset);
  ASSERT_EQ(reset.ax, 0xFFFF);
  // ESC [ < 35 ; 11 ; 6 M: motion (32) with no button (3), column 11, row 6 (1-based).
  pty.Type("\x1b[<35;11;6M");
  Regs r;
  for (int i = 0; i < 200; ++i) {
    r = Regs{};
    r.ax = 0x0003;
    machine.Int(0x33, r);
    if (r.cx == 10 * 8) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 10 * 8);
  EXPECT_EQ(r.dx, 5 * 8);
  machine.SetFrontend(nullptr);
}

}  // namespace
}  // namespace platform::terminal

namespace platform::terminal {
namespace {

TEST(ScreenTextForConsole, KeepsRowsUpToTheLastWrittenOneWithoutTrailingBlanks) {
  ScreenSnapshot screen;
  for (auto& cell : screen.cells) cell = 0x0720;
  const auto put = [&](int row, int column, std::string_view text) {
    for (char c : text) {
      screen.cells[row * 80 + column++] = static_cast<std::uint16_t>(0x0700 | (c & 0xFF));
    }
  };
  put(0, 0, "Etat du compteur");
  put(2, 4, "\x82t\x82");  // CP437 e-acute
  EXPECT_EQ(ScreenTextForConsole(screen), "Etat du compteur\r\n\r\n    \u00e9t\u00e9\r\n");
  for (auto& cell : screen.cells) cell = 0x0720;
  EXPECT_EQ(ScreenTextForConsole(screen), "");
}

}  // namespace
}  // namespace platform::terminal
