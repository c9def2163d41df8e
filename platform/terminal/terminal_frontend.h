// The frontend for people: the machine on a real terminal. It takes the terminal over (raw
// modes, alternate screen, mouse reports), shows the PC's screen through the renderer, feeds
// keys and clicks through the decoder, and keeps emulated time in step with real time by the
// running program's pacing: exact (never more than a few milliseconds ahead) or responsive
// (ahead freely while the program computes, the lead forgiven at every wait). It sleeps in
// epoll_wait() on the terminal whenever the program waits, so that a program waiting for a key uses
// no CPU. A frame goes out as soon as the program waits and only when something visible
// changed; a program that draws for long without waiting is shown every frame interval. A
// terminal that goes away (a hang-up, its input at its end, a frame that can no longer be
// written) ends the process as SIGHUP does, whether or not SIGHUP is ignored: nothing could
// show the program or reach it any more.
//
// A program at rest (WaitReason::kRest: it waits for input and nothing it does until then can
// be seen) is not woken at each timer tick: the frontend sleeps until input, a resize or a
// signal, or at most kRestLimit, and then runs the ticks slept through at host speed, every
// event and handler in turn, before the input that woke it goes in. Emulated time, and all
// that the program can read of it, comes out as it would have had the process woken at each
// tick.
//
// Host time enters the model here only: steady_clock (or a test's clock, TerminalOptions),
// mapped to emulated time when the frontend first sees the machine.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/frontend.h"
#include "platform/core/settings.h"
#include "platform/pc/host_key_queue.h"
#include "platform/terminal/host_time.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/motion_coalescer.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_profile.h"

namespace platform::terminal {

struct TerminalOptions {
  int inputFd = 0;
  int outputFd = 1;
  TerminalProfile profile;
  // Where host time comes from; null: the host's own clock and sleeps. A test's clock must
  // outlive the frontend.
  HostTime* hostTime = nullptr;

  // The profile from the environment, the locale and TERM's description.
  static TerminalOptions FromEnvironment(int inputFd, int outputFd);
};

class TerminalFrontend final : public Frontend {
 public:
  // Takes the terminal over; throws std::runtime_error when `inputFd` is no terminal.
  explicit TerminalFrontend(const TerminalOptions& options);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Gives the terminal back as it was found. The destructor does it too.
  void Restore();

  void PollInput(Machine& machine) override;
  Time Wait(Machine& machine, Time deadline, WaitReason reason) override;
  void Pace(Machine& machine) override;

 private:
  using HostClock = HostTime::Clock;

  // Registers the terminal and the resize pipe for the sleeps; false when that failed.
  bool WatchForInput();
  void CloseFiles();
  void StartTime(Machine& machine);
  HostClock::time_point RealTimeOf(Time emulated) const;
  Time EmulatedTimeOf(HostClock::time_point real) const;
  // Reads what the terminal sent, without waiting, and hands the machine the events it
  // completes (and a lone ESC whose time is up). True when an event was handed over.
  bool ReadInput(Machine& machine);
  // Queues keys for the machine (Ctrl+Z suspends instead), hands it presses and releases at
  // once, and keeps back the last motion until DeliverDueMove lets it through. True when
  // something reached the machine.
  bool Deliver(Machine& machine, const std::vector<InputEvent>& events);
  // Emulated time at the machine's present is taken as real time now, when it is ahead.
  void ForgiveLead(Machine& machine, HostClock::time_point now);
  // A rest that began at `restedAt` ended at `now`: the ticks up to the emulated time of
  // `now` are to run before anything else. A rest that lasted far beyond its limit (the
  // process was stopped) makes up only the limit, as a lag while running is not made up.
  void BeginCatchUp(HostClock::time_point restedAt, HostClock::time_point now);
  // The ticks slept through have run: the host time they took is the program's work, which
  // emulated time does not wait for, so the input that woke the rest goes in at its own time.
  void EndCatchUp();
  // Notes the running program's pacing; a change forgives the lead of the one before.
  Pacing FollowPacing(Machine& machine, HostClock::time_point now);
  // Hands the machine the motion kept back, once a frame's time has passed since the last.
  bool DeliverDueMove(Machine& machine);
  // Sleeps in epoll_wait() until `until`, input or a resize, whichever comes first; gives the
  // host time it woke at (or found, when `until` had passed).
  HostClock::time_point SleepUntil(HostClock::time_point until);
  // Sends what changed on the screen since the last frame; true when a frame went out.
  bool Refresh(Machine& machine, HostClock::time_point now);
  // The program waits: a frame goes out now unless one went out less than a frame interval
  // ago and no input came since, in which case it is left for FrameDue.
  void RefreshAtWait(Machine& machine, HostClock::time_point now);
  // The program runs on without waiting: what it drew is shown once a frame interval.
  void RefreshWhileRunning(Machine& machine, HostClock::time_point now);
  void HandleResize();
  void ShowTooSmallMessage();
  void RingBellForNewBeeps(Machine& machine);
  void Write(std::string_view bytes);
  // The modifier keys held now, where the console tells them; none otherwise.
  Modifiers HeldModifiers();

  TerminalOptions options_;
  SteadyHostTime steadyTime_;
  HostTime* host_;  // options_.host_time, else steadyTime_
  InputDecoder decoder_;
  Renderer renderer_;
  MotionCoalescer motion_;
  HostKeyQueue hostKeys_;
  termios savedModes_{};
  std::string takeOver_, restoreBytes_, restoreBytesAfterPalette_;
  // The Linux console's shift state is read at each read (a local virtual console only).
  bool consoleShiftState_ = false;
  bool active_ = false;
  int resizePipe_[2] = {-1, -1};
  int watchFd_ = -1;  // epoll: the terminal's input and the resize pipe
  bool tooSmall_ = false;
  bool inFrontend_ = false;  // re-entry guard: a key's interrupt may poll again

  bool timeStarted_ = false;
  HostClock::time_point realOrigin_{};
  Time emulatedOrigin_ = 0;
  HostClock::time_point lastRead_{};
  HostClock::time_point lastByte_{};
  Pacing pacing_ = Pacing::kExact;
  // The last frame that sent something, and the last look at a running program's screen.
  HostClock::time_point lastFrame_{};
  HostClock::time_point lastLook_{};
  // When the program last went on from a wait (or started): a run shorter than a frame
  // interval is shown once, when it waits, not half drawn.
  HostClock::time_point runningSince_{};
  // Input came since the last frame: the frame that answers it is never held back.
  bool inputSinceFrame_ = true;
  // A frame held back at a wait, to go out at lastFrame_ + the frame interval.
  bool frameHeld_ = false;
  // epoll_wait() reported input that no read has taken yet.
  bool inputReady_ = false;
  // The last wait ended at its deadline with nothing come in, and the program has not reached
  // a pacing point or another wait since: its polls leave the terminal alone.
  bool quietSinceWait_ = false;
  // A rest has ended and the ticks slept through are being run: each wait whose deadline is
  // not past caughtUpAt_ returns at once, and no input is read until they have all run.
  bool catchingUp_ = false;
  Time caughtUpAt_ = 0;
  HostClock::time_point catchUpStarted_{};
  // What the renderer's last frame (the screen the terminal shows) was made from: while the
  // machine's version is the same, so is its screen.
  ScreenVersion shownVersion_;
  std::uint64_t bellsRung_ = 0;
};

}  // namespace platform::terminal
