// What a frontend does for the machine: it brings input in, keeps emulated time in step with
// the world it runs in, and decides what happens while the program waits. The terminal
// frontend paces to real time and sleeps in poll(); the headless one runs the clock free and
// hands control to a test whenever the program waits for input that the script has not given.
#pragma once

#include "platform/core/time.h"

namespace platform {

class Machine;

enum class WaitReason {
  kHalt,   // HLT: the program waits for any interrupt
  kInput,  // the program keeps polling the keyboard or mouse and finds nothing
  // As kInput, at rest (Pc::RestUntilInput): until input comes, the events before `deadline`
  // and after it change nothing anyone sees, so the frontend may let emulated time fall
  // behind and make it up (at host speed, every event in turn) once it wakes.
  kRest,
};

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Called at every keyboard or mouse poll: hand the machine the input due by machine.Now().
  virtual void PollInput(Machine& machine) = 0;

  // The program waits; nothing is due before `deadline` (the next scheduled event). Returns
  // the time the clock may advance to: `deadline`, or earlier when input arrives first (that
  // input has then been handed to the machine).
  virtual Time Wait(Machine& machine, Time deadline, WaitReason reason) = 0;

  // Called regularly while the program runs: keeps emulated time from running ahead of the
  // frontend's own time and refreshes what the user sees.
  virtual void Pace(Machine& machine) = 0;
};

// The frontend of a machine nobody watches: no input, time runs free.
class NullFrontend final : public Frontend {
 public:
  void PollInput(Machine&) override {}
  Time Wait(Machine&, Time deadline, WaitReason) override { return deadline; }
  void Pace(Machine&) override {}
};

}  // namespace platform
