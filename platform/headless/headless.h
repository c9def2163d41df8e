// The headless frontend: the test bench. Time runs free and deterministic; input comes from a
// script of keys and mouse events at emulated times. A HeadlessSession runs a program on its
// own thread and hands control to the test whenever the program waits for input that the
// script has not given, so that test and program take turns and never run at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <variant>

#include "platform/core/frontend.h"
#include "platform/core/input_events.h"
#include "platform/core/time.h"
#include "platform/pc/host_key_queue.h"

namespace platform {

// Thrown inside the program when it waits for input that can never come: no script left,
// no session to ask, and `stall_limit` of emulated time gone by.
class HeadlessStall : public std::runtime_error {
 public:
  HeadlessStall() : std::runtime_error("program waits for input that the script does not give") {}
};

class HeadlessFrontend : public Frontend {
 public:
  // Input due at `when` (or at once, when `when` has passed).
  void KeyAt(Time when, KeyStroke key);
  void MouseAt(Time when, MouseEvent event);
  // A character typed that the PC cannot take, in its place among the keys.
  void UntypableAt(Time when, UntypableCharacter character);
  bool HasPendingInput() const { return !script_.empty() || !keys_.empty(); }
  // Keys refused because the queue of keys the program has not read was full.
  std::size_t RefusedKeys() const { return refusedKeys_; }
  // How long a program may wait for input with nothing scripted and no session attached.
  void SetStallLimit(Time limit) { stallLimit_ = limit; }

  void PollInput(Machine& machine) override;
  Time Wait(Machine& machine, Time deadline, WaitReason reason) override;
  void Pace(Machine&) override {}

 private:
  friend class HeadlessSession;
  struct Scripted {
    using Event = std::variant<KeyStroke, MouseEvent, UntypableCharacter>;
    Time when;
    Event event;
  };
  // Inserts `event` after everything scripted up to `when`.
  void ScriptAt(Time when, Scripted::Event event);
  std::deque<Scripted> script_;  // ordered by time, then by the order given
  HostKeyQueue keys_;            // keys due that the type-ahead buffer had no room for
  std::size_t refusedKeys_ = 0;
  std::function<void()> onStarved_;  // set by a session: hand control to the test
  Time stallLimit_ = Seconds(3600);
  Time starvedSince_ = -1;
};

// Runs `entry` on a machine in turns with the test:
//   HeadlessSession s(machine, frontend, [](Machine& m) { ... });
//   s.RunUntilWaiting();              // program runs until it waits for input, or ends
//   frontend.KeyAt(machine.Now(), ...);
//   s.RunUntilWaiting();
//   EXPECT_EQ(s.ExitCode(), 0);
class HeadlessSession {
 public:
  using Entry = std::function<void(Machine&)>;
  HeadlessSession(Machine& machine, HeadlessFrontend& frontend, Entry entry);
  ~HeadlessSession();  // a program still running is ended by HeadlessStall at its next wait
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  // Lets the program run until it waits for unscripted input or ends. Rethrows what the
  // program threw, other than its normal end.
  void RunUntilWaiting();
  // Runs until the program ends (each wait for unscripted input ends it with HeadlessStall).
  void RunToEnd();
  bool Finished() const { return finished_; }
  // The exit code the program ended with, if it ended through DOS's terminate service or its
  // entry returned (exit code 0).
  std::optional<int> ExitCode() const { return exitCode_; }

 private:
  enum class Turn { kTest, kProgram };
  void ProgramThread();
  void Starved();
  void GiveTurn(Turn to);
  void AwaitTurn(Turn mine);

  Machine& machine_;
  HeadlessFrontend& frontend_;
  Entry entry_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Turn turn_ = Turn::kTest;
  bool started_ = false;
  bool finished_ = false;
  bool abandoning_ = false;
  bool toEnd_ = false;
  std::optional<int> exitCode_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace platform
