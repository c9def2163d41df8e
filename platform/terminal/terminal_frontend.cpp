#include "platform/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/bios/mouse_driver.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/system_control_port.h"
#include "platform/pc/screen_snapshot.h"
#include "platform/terminal/host_locale.h"
#include "platform/terminal/terminal_restore.h"

namespace platform::terminal {

namespace {

using std::chrono::milliseconds;

// Emulated time may run this far ahead of real time before the program is made to wait.
constexpr auto kLead = milliseconds(4);
// Emulated time that falls further behind than this (a slow host, a stopped process) is not
// made up by running flat out: real time is taken as the new reference.
constexpr auto kMaxLag = milliseconds(100);
// At most about 60 frames a second while a program draws without pause; the first frame after
// input, and any frame after a quiet interval, goes out at once. A program that waits again
// within an interval is only looked at when it waits.
constexpr auto kFrameInterval = milliseconds(16);
// Input is read at most this often while the program runs; a waiting program reads at once.
constexpr auto kReadInterval = milliseconds(1);
// The sleep after a frame before the host state's file work: whoever reads the terminal takes
// a frame in within a fraction of this.
constexpr auto kHostStateDelay = milliseconds(1);
// The longest a program at rest sleeps without a look at the clock: the ticks it slept through
// run when it wakes (the viewer's page: about 3 us each from a cold wake, 0.26 ms for these 91),
// so this bounds the work that comes before the answer to a key after a long rest, while the
// process wakes once in this.
constexpr auto kRestLimit = std::chrono::seconds(5);
// Pointer motion reaches the machine at most once a frame: a hand moving across the screen
// sends a report per cell, and the driver redraws its pointer for each one it gets.
constexpr auto kMoveInterval = kFrameInterval;

constexpr int kColumns = ScreenSnapshot::kColumns;
constexpr int kRows = ScreenSnapshot::kRows;

// A virtual console of this machine (/dev/tty1 and so on), not a serial line (/dev/ttyS0)
// nor a pseudo-terminal: the only terminal whose shift state the kernel tells.
bool IsLocalVirtualConsole(int fd) {
  char name[64];
  if (ttyname_r(fd, name, sizeof name) != 0) return false;
  const std::string_view path = name;
  constexpr std::string_view kPrefix = "/dev/tty";
  if (!path.starts_with(kPrefix) || path.size() == kPrefix.size()) return false;
  return std::all_of(path.begin() + kPrefix.size(), path.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Ctrl+Z, which the PC's programs give no meaning (no page, line editor or list takes
// character 1Ah), suspends the program as a terminal's own Ctrl+Z does in cooked mode.
bool IsSuspendKey(const KeyStroke& key) {
  constexpr std::uint8_t kCtrlZ = 0x1A;
  return key.character == kCtrlZ && (key.shiftFlags & shift::kAlt) == 0;
}

// Stops the process group as the terminal does for Ctrl+Z: the stop handler gives the
// terminal back first, and takes it again when the job is continued (fg).
void Suspend() {
  kill(0, SIGTSTP);
}

termios RawModes(termios modes) {
  // Every key reaches the frontend as typed: no echo, no line editing, no signals from
  // Ctrl-C, Ctrl-\ or Ctrl-Z (Ctrl-C is the key 03h; the frontend stops the job itself for
  // Ctrl-Z), no flow control from Ctrl-S and Ctrl-Q, no CR/NL translation either way.
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  // Reads return at once with what there is: epoll_wait() does the waiting.
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

TerminalOptions TerminalOptions::FromEnvironment(int inputFd, int outputFd) {
  TerminalOptions options;
  options.inputFd = inputFd;
  options.outputFd = outputFd;
  options.profile = TerminalProfileFromProcess();
  return options;
}

TerminalFrontend::TerminalFrontend(const TerminalOptions& options)
    : options_(options),
      host_(options.hostTime != nullptr ? options.hostTime : &steadyTime_),
      decoder_(options.profile.kind, WheelTurns::kArrowKeys, options.profile.locale),
      renderer_(options.profile.glyphs, options.profile.colours, options.profile.cursorShapes),
      motion_(kMoveInterval) {
  if (tcgetattr(options_.inputFd, &savedModes_) != 0) {
    throw std::runtime_error("l'entrée n'est pas un terminal");
  }
  if (pipe2(resizePipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 impossible");
  }
  if (!WatchForInput()) {
    CloseFiles();
    throw std::runtime_error("epoll impossible");
  }
  const TerminalProfile& profile = options_.profile;
  takeOver_ = profile.TakeOver();
  const std::string giveBack = profile.GiveBackModes() + renderer_.ResetSequence();
  restoreBytes_ = giveBack + profile.LeaveScreen();
  // The palette reset is known in advance: the renderer adds OSC 104 once it sent OSC 4.
  restoreBytesAfterPalette_ = giveBack + "\x1b]104\x1b\\" + profile.LeaveScreen();
  const termios raw = RawModes(savedModes_);
  if (!ArmTerminalRestore(RestorePlan{options_.outputFd, savedModes_, restoreBytes_,
                                      restoreBytesAfterPalette_, raw, takeOver_})) {
    CloseFiles();
    throw std::runtime_error("un autre terminal est déjà pris");
  }
  SetResizeNotifier(resizePipe_[1]);
  tcsetattr(options_.inputFd, TCSANOW, &raw);
  active_ = true;
  Write(takeOver_);
  consoleShiftState_ =
      profile.kind == TerminalKind::kLinuxConsole && IsLocalVirtualConsole(options_.inputFd);
  HandleResize();
}

TerminalFrontend::~TerminalFrontend() {
  Restore();
}

void TerminalFrontend::Restore() {
  if (!active_) return;
  active_ = false;
  RestoreTerminalNow();
  CloseFiles();
}

bool TerminalFrontend::WatchForInput() {
  // One registration for the whole run: a sleep is then a single epoll_wait, which sets
  // nothing up on the terminal's wait queues each time as poll() does.
  watchFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (watchFd_ < 0) return false;
  for (const int fd : {options_.inputFd, resizePipe_[0]}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(watchFd_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  }
  return true;
}

void TerminalFrontend::CloseFiles() {
  for (int* fd : {&resizePipe_[0], &resizePipe_[1], &watchFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

[[gnu::hot]] void TerminalFrontend::StartTime(Machine& machine) {
  if (timeStarted_) return;
  timeStarted_ = true;
  realOrigin_ = host_->Now();
  emulatedOrigin_ = machine.Now();
  runningSince_ = realOrigin_;
}

[[gnu::hot]] TerminalFrontend::HostClock::time_point TerminalFrontend::RealTimeOf(
    Time emulated) const {
  return realOrigin_ + std::chrono::nanoseconds((emulated - emulatedOrigin_) / kNanosecond);
}

Time TerminalFrontend::EmulatedTimeOf(HostClock::time_point real) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(real - realOrigin_);
  return emulatedOrigin_ + elapsed.count() * kNanosecond;
}

[[gnu::hot]] void TerminalFrontend::ForgiveLead(Machine& machine, HostClock::time_point now) {
  if (RealTimeOf(machine.Now()) <= now) return;
  realOrigin_ = now;
  emulatedOrigin_ = machine.Now();
}

void TerminalFrontend::BeginCatchUp(HostClock::time_point restedAt, HostClock::time_point now) {
  const auto longest = restedAt + kRestLimit + kMaxLag;
  if (now > longest) realOrigin_ += now - longest;
  catchingUp_ = true;
  caughtUpAt_ = EmulatedTimeOf(now);
  catchUpStarted_ = now;
}

void TerminalFrontend::EndCatchUp() {
  catchingUp_ = false;
  realOrigin_ += host_->Now() - catchUpStarted_;
}

[[gnu::hot]] Pacing TerminalFrontend::FollowPacing(Machine& machine, HostClock::time_point now) {
  if (machine.Pacing() != pacing_) {
    // A program started by another (or the parent, back) keeps no lead of the other's work.
    pacing_ = machine.Pacing();
    ForgiveLead(machine, now);
  }
  return pacing_;
}

[[gnu::hot]] void TerminalFrontend::PollInput(Machine& machine) {
  if (!active_ || inFrontend_) return;
  // Each poll tops the type-ahead buffer up from the keys the program has not read yet.
  if (!hostKeys_.empty()) {
    inFrontend_ = true;
    hostKeys_.Feed(machine);
    inFrontend_ = false;
  }
  // Right after a wait that found the terminal quiet, the program's polls come microseconds
  // apart: the terminal is looked at again at the next pacing point or wait, at most
  // kCallsPerPace platform calls on, and no clock is read for each poll until then.
  // While the ticks of a rest run, input waits for them.
  if (quietSinceWait_ || catchingUp_) return;
  inFrontend_ = true;
  StartTime(machine);
  const auto now = host_->Now();
  if (now - lastRead_ >= kReadInterval) ReadInput(machine);
  inFrontend_ = false;
}

[[gnu::hot]] void TerminalFrontend::Pace(Machine& machine) {
  if (!active_ || inFrontend_) return;
  inFrontend_ = true;
  quietSinceWait_ = false;
  StartTime(machine);
  auto now = host_->Now();
  if (!catchingUp_ && now - lastRead_ >= kReadInterval) ReadInput(machine);
  const auto emulatedAt = RealTimeOf(machine.Now());
  if (FollowPacing(machine, now) == Pacing::kExact && emulatedAt > now + kLead) {
    SleepUntil(emulatedAt);
    ReadInput(machine);
    now = host_->Now();
  } else if (!catchingUp_ && emulatedAt < now - kMaxLag) {
    realOrigin_ += now - emulatedAt;
  }
  RingBellForNewBeeps(machine);
  RefreshWhileRunning(machine, now);
  inFrontend_ = false;
}

[[gnu::hot]] Time TerminalFrontend::Wait(Machine& machine, Time deadline, WaitReason reason) {
  if (!active_ || inFrontend_) return deadline;
  inFrontend_ = true;
  StartTime(machine);
  if (catchingUp_) {
    if (deadline <= caughtUpAt_) {
      // A tick slept through: it runs now, at host speed, as it would have then.
      quietSinceWait_ = true;
      inFrontend_ = false;
      return deadline;
    }
    EndCatchUp();
  }
  const auto start = host_->Now();
  // Responsive: the work done since the last wait took host time only; from here the clock
  // goes on at the real rate. Exact: the program may run a few milliseconds ahead.
  const bool exact = FollowPacing(machine, start) == Pacing::kExact;
  if (!exact) ForgiveLead(machine, start);
  RingBellForNewBeeps(machine);
  // The program stops here: let the user see what it drew before it waits.
  RefreshAtWait(machine, start);
  const auto deadlineAt = RealTimeOf(deadline) - (exact ? kLead : HostClock::duration::zero());
  // At rest the deadline is no reason to wake: the sleep lasts until input or the limit, and
  // the ticks it passes run when it ends.
  const bool rest = reason == WaitReason::kRest && !exact;
  const auto wakeAt = rest ? start + kRestLimit : deadlineAt;
  Time result = deadline;
  bool delivered = false;
  // The host clock is read once a pass, when the sleep ends: a time that is a little old
  // (a frame sent since) only ever sends the loop round once more, since epoll_wait() returns
  // at once for input that is waiting and SleepUntil reads the clock before it sleeps.
  auto now = start;
  HostClock::time_point sleptAt{};  // when the last sleep of this wait ended
  for (;;) {
    if (hostKeys_.Feed(machine)) {
      delivered = true;
      result = std::clamp(EmulatedTimeOf(now), machine.Now(), std::max(deadline, machine.Now()));
      break;
    }
    // A poll that timed out has just told that no input was there: no read is needed until
    // epoll_wait() says otherwise or the read interval has passed.
    const bool mayHaveInput = inputReady_ || now - lastRead_ >= kReadInterval ||
                              decoder_.HasPending() || motion_.DueAt().has_value();
    if (mayHaveInput) {
      if (rest && EmulatedTimeOf(now) >= deadline) {
        // Input came after ticks that have not run yet: they run first.
        BeginCatchUp(start, now);
        break;
      }
      if (ReadInput(machine)) {
        delivered = true;
        now = host_->Now();
        // The emulated time of this moment, within what the machine may advance to.
        result = std::clamp(EmulatedTimeOf(now), machine.Now(), std::max(deadline, machine.Now()));
        break;
      }
      now = lastRead_;
    }
    if (frameHeld_ && now >= lastFrame_ + kFrameInterval) Refresh(machine, now);
    if (now >= wakeAt) {
      if (rest) BeginCatchUp(start, now);
      break;
    }
    auto wake = wakeAt;
    if (frameHeld_) wake = std::min(wake, lastFrame_ + kFrameInterval);
    if (decoder_.HasPending()) wake = std::min(wake, lastByte_ + InputDecoder::kEscapeTimeout);
    if (const auto moveAt = motion_.DueAt()) wake = std::min(wake, *moveAt);
    // The frame is out and the process about to sleep: the quiet moment for the host state's
    // work (the state saved since the last one, or the first reading of the book's identity).
    // It waits for one short sleep after the frame, so that whoever reads the terminal, woken
    // by the frame and often on this processor, takes it in first; a key within that sleep
    // comes first too, and the work waits for the next quiet moment. A frame held back goes
    // out first, at a later pass.
    if (!frameHeld_ && machine.HostStateWorkDue()) {
      if (sleptAt > lastFrame_) {
        machine.WritePendingHostState();
      } else {
        wake = std::min(wake, now + kHostStateDelay);
      }
    }
    now = SleepUntil(wake);
    sleptAt = now;
  }
  runningSince_ = now;
  // Nothing came in: the polls that follow at once need not look again.
  quietSinceWait_ = !delivered;
  inFrontend_ = false;
  return result;
}

bool TerminalFrontend::ReadInput(Machine& machine) {
  const auto now = host_->Now();
  lastRead_ = now;
  // In raw mode a read that finds nothing gives 0 bytes, as one at the input's end does; after
  // epoll_wait() said there was input, nothing can mean only the end.
  const bool saidReady = inputReady_;
  inputReady_ = false;
  bool delivered = false;
  char buffer[512];
  bool readAny = false;
  for (;;) {
    const ssize_t n = read(options_.inputFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // A terminal that cannot be read any more (EIO once it is hung up) is gone.
    if (n < 0 || (n == 0 && saidReady && !readAny)) EndAsHangUp();
    if (n == 0) break;
    readAny = true;
    lastByte_ = now;
    delivered |= Deliver(
        machine,
        decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), HeldModifiers()));
    if (static_cast<std::size_t>(n) < sizeof buffer) break;
  }
  if (decoder_.HasPending()) {
    const auto quiet = std::chrono::duration_cast<milliseconds>(now - lastByte_);
    delivered |= Deliver(machine, decoder_.Expire(quiet));
  }
  delivered |= DeliverDueMove(machine);
  return delivered;
}

bool TerminalFrontend::Deliver(Machine& machine, const std::vector<InputEvent>& events) {
  bool delivered = false;
  if (!events.empty()) inputSinceFrame_ = true;
  bool refused = false;
  for (const InputEvent& event : events) {
    if (const auto* key = std::get_if<KeyStroke>(&event)) {
      if (IsSuspendKey(*key)) {
        Suspend();
        continue;
      }
      refused |= !hostKeys_.Add(*key);
      continue;
    }
    if (const auto* character = std::get_if<UntypableCharacter>(&event)) {
      refused |= !hostKeys_.Add(*character);
      continue;
    }
    // Keys typed before a click reach the program before it.
    delivered |= hostKeys_.Feed(machine);
    const MouseEvent& mouse = std::get<MouseEvent>(event);
    if (mouse.kind == MouseEvent::Kind::kMove) {
      motion_.Moved(mouse);
      continue;
    }
    motion_.Superseded();
    machine.Mouse().HandleEvent(mouse);
    delivered = true;
  }
  // More keys than the queue holds: the rest is refused, with the bell.
  if (refused) Write("\a");
  delivered |= hostKeys_.Feed(machine);
  return DeliverDueMove(machine) || delivered;
}

bool TerminalFrontend::DeliverDueMove(Machine& machine) {
  const std::optional<MouseEvent> move = motion_.Due(host_->Now());
  if (!move) return false;
  machine.Mouse().HandleEvent(*move);
  inputSinceFrame_ = true;
  return true;
}

[[gnu::hot]] TerminalFrontend::HostClock::time_point TerminalFrontend::SleepUntil(
    HostClock::time_point until) {
  const auto now = host_->Now();
  if (until <= now) return now;
  // epoll_wait() counts whole milliseconds: round up, so that a wake-up is never early.
  const auto wait = std::chrono::ceil<milliseconds>(until - now);
  epoll_event events[2];
  const int ready = host_->Sleep(watchFd_, events, std::min<milliseconds>(wait, kRestLimit));
  const auto woke = host_->Now();
  if (ready == 0) {
    lastRead_ = woke;  // nothing came in: as good as a read that found nothing
    return woke;
  }
  if (ready < 0) return woke;
  bool resized = false;
  for (int i = 0; i < ready; ++i) {
    const std::uint32_t what = events[i].events;
    if (events[i].data.fd != options_.inputFd) {
      resized |= (what & EPOLLIN) != 0;
    } else if ((what & (EPOLLHUP | EPOLLERR)) != 0) {
      // The terminal hung up: what it may still hold can reach nobody who sees the screen.
      EndAsHangUp();
    } else if ((what & EPOLLIN) != 0) {
      inputReady_ = true;
    }
  }
  if (resized) {
    char drain[64];
    bool continued = false;
    for (ssize_t n; (n = read(resizePipe_[0], drain, sizeof drain)) > 0;) {
      continued |= std::find(drain, drain + n, notice::kContinued) != drain + n;
    }
    if (continued) renderer_.TerminalWasReset();
    HandleResize();
  }
  return woke;
}

[[gnu::hot]] void TerminalFrontend::RefreshAtWait(Machine& machine, HostClock::time_point now) {
  // A screen the terminal already shows needs no frame, now or at a later wake-up. Nothing
  // written since the last frame is the common case of a program waiting for a key.
  const std::optional<ScreenSnapshot>& shown = renderer_.Shown();
  if (!frameHeld_ && shown &&
      (ScreenVersionOf(machine) == shownVersion_ || ScreenShows(machine, *shown))) {
    return;
  }
  if (inputSinceFrame_ || now - lastFrame_ >= kFrameInterval) {
    Refresh(machine, now);
    return;
  }
  // A frame went out moments ago: whatever changed since goes out at the next interval, so
  // that a program that draws and waits in quick turns still sends a frame interval apart.
  frameHeld_ = true;
}

void TerminalFrontend::RefreshWhileRunning(Machine& machine, HostClock::time_point now) {
  // A program that answers within a frame interval is shown when it waits, whole and at once:
  // a look in the middle would send half its drawing and hold back the rest for an interval.
  if (now - runningSince_ < kFrameInterval) return;
  if (now - lastLook_ < kFrameInterval || now - lastFrame_ < kFrameInterval) return;
  lastLook_ = now;
  Refresh(machine, now);
}

bool TerminalFrontend::Refresh(Machine& machine, HostClock::time_point now) {
  frameHeld_ = false;
  if (tooSmall_) return false;
  const ScreenSnapshot screen = TakeScreenSnapshot(machine);
  const std::string frame = renderer_.Render(screen);
  shownVersion_ = ScreenVersionOf(machine);
  // A frame that sends nothing starts no frame interval: the next change goes out at once.
  if (frame.empty()) return false;
  if (renderer_.PaletteSent()) NoteTerminalPaletteChanged();
  Write(frame);
  lastFrame_ = now;
  inputSinceFrame_ = false;
  return true;
}

void TerminalFrontend::HandleResize() {
  winsize size{};
  if (ioctl(options_.outputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    size.ws_col = kColumns;  // no size known: assume the PC's
    size.ws_row = kRows;
  }
  tooSmall_ = size.ws_col < kColumns || size.ws_row < kRows;
  renderer_.Invalidate();
  // The whole frame goes out at the next look, without waiting for a frame interval.
  lastFrame_ = lastLook_ = {};
  frameHeld_ = true;
  if (tooSmall_) ShowTooSmallMessage();
}

void TerminalFrontend::ShowTooSmallMessage() {
  const bool utf8 = options_.profile.glyphs == GlyphSet::kUtf8;
  std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  out += TextForLocale("Agrandissez le terminal \xc3\xa0 80 \xc3\x97 25 au moins", utf8);
  Write(out);
}

[[gnu::hot]] void TerminalFrontend::RingBellForNewBeeps(Machine& machine) {
  const std::uint64_t beeps = machine.SystemControl().BeepsStarted();
  if (beeps == bellsRung_) return;
  // One bell per beep, but a burst of beeps between two looks rings a few times at most.
  constexpr std::uint64_t kMostBellsAtOnce = 3;
  Write(
      std::string(static_cast<std::size_t>(std::min(beeps - bellsRung_, kMostBellsAtOnce)), '\a'));
  bellsRung_ = beeps;
}

Modifiers TerminalFrontend::HeldModifiers() {
  if (!consoleShiftState_) return {};
  // TIOCLINUX subcode 6 puts the console's shift state in the byte.
  constexpr char kGetShiftState = 6;
  char state[1] = {kGetShiftState};
  if (ioctl(options_.inputFd, TIOCLINUX, state) != 0) {
    consoleShiftState_ = false;  // not a console after all: keys as the bytes say
    return {};
  }
  return ModifiersFromConsoleShiftState(static_cast<std::uint8_t>(state[0]));
}

void TerminalFrontend::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(options_.outputFd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{options_.outputFd, POLLOUT, 0};
      poll(&out, 1, 100);
      continue;
    }
    if (n < 0 && errno == EIO) EndAsHangUp();  // the terminal is gone
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace platform::terminal
