#include "platform/headless/headless.h"

#include <algorithm>

#include "platform/bios/mouse_driver.h"
#include "platform/core/machine.h"
#include "platform/devices/keyboard_controller.h"

namespace platform {

namespace {

// Thrown through a program to end it when its session is torn down.
struct SessionAbandoned {};
}  // namespace

void HeadlessFrontend::KeyAt(Time when, KeyStroke key) {
  ScriptAt(when, key);
}

void HeadlessFrontend::MouseAt(Time when, MouseEvent event) {
  ScriptAt(when, event);
}

void HeadlessFrontend::UntypableAt(Time when, UntypableCharacter character) {
  ScriptAt(when, character);
}

void HeadlessFrontend::ScriptAt(Time when, Scripted::Event event) {
  auto at = std::upper_bound(script_.begin(), script_.end(), when,
                             [](Time t, const Scripted& s) { return t < s.when; });
  script_.insert(at, Scripted{when, event});
}

void HeadlessFrontend::PollInput(Machine& machine) {
  // Keys go through the queue, as on the terminal: a burst of them (a paste) arrives whole.
  while (!script_.empty() && script_.front().when <= machine.Now()) {
    Scripted next = std::move(script_.front());
    script_.pop_front();
    if (const auto* key = std::get_if<KeyStroke>(&next.event)) {
      if (!keys_.Add(*key)) ++refusedKeys_;
    } else if (const auto* character = std::get_if<UntypableCharacter>(&next.event)) {
      if (!keys_.Add(*character)) ++refusedKeys_;
    } else {
      keys_.Feed(machine);  // the keys before a click come before it
      machine.Mouse().HandleEvent(std::get<MouseEvent>(next.event));
    }
    starvedSince_ = -1;
  }
  keys_.Feed(machine);
}

Time HeadlessFrontend::Wait(Machine& machine, Time deadline, WaitReason reason) {
  // The program waits: a quiet moment, as on the terminal once its frame is out.
  machine.WritePendingHostState();
  // Input already due goes in now, as a keystroke's interrupt wakes a halted processor;
  // otherwise a halt with a due event nobody reads would never let time move on.
  PollInput(machine);
  if (!keys_.empty()) {
    // Keys wait for room in the type-ahead buffer: time goes on until the program reads.
    starvedSince_ = -1;
    return deadline;
  }
  if (!script_.empty()) {
    starvedSince_ = -1;
    return std::min(deadline, script_.front().when);  // the next input is still to come
  }
  if (reason == WaitReason::kHalt) return deadline;
  if (onStarved_) {
    onStarved_();  // the test takes its turn; it may script more input
    return machine.Now();
  }
  if (starvedSince_ < 0) starvedSince_ = machine.Now();
  if (machine.Now() - starvedSince_ > stallLimit_) throw HeadlessStall();
  return deadline;
}

HeadlessSession::HeadlessSession(Machine& machine, HeadlessFrontend& frontend, Entry entry)
    : machine_(machine), frontend_(frontend), entry_(std::move(entry)) {
  machine_.SetFrontend(&frontend_);
  frontend_.onStarved_ = [this] { Starved(); };
}

HeadlessSession::~HeadlessSession() {
  if (started_ && !finished_) {
    {
      std::lock_guard lock(mutex_);
      abandoning_ = true;
    }
    GiveTurn(Turn::kProgram);
    AwaitTurn(Turn::kTest);
  }
  if (thread_.joinable()) thread_.join();
  frontend_.onStarved_ = nullptr;
  machine_.SetFrontend(nullptr);
}

void HeadlessSession::Starved() {
  if (toEnd_) throw HeadlessStall();
  GiveTurn(Turn::kTest);
  AwaitTurn(Turn::kProgram);
  if (abandoning_) throw SessionAbandoned{};
  // Resumed: the test may have scripted input, so the program polls again. RunToEnd stops
  // it at the next wait for input nobody gives.
}

void HeadlessSession::GiveTurn(Turn to) {
  {
    std::lock_guard lock(mutex_);
    turn_ = to;
  }
  changed_.notify_all();
}

void HeadlessSession::AwaitTurn(Turn mine) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return turn_ == mine; });
}

void HeadlessSession::ProgramThread() {
  AwaitTurn(Turn::kProgram);
  try {
    entry_(machine_);
    exitCode_ = 0;
  } catch (const ProgramExit& exit) {
    exitCode_ = exit.code;
  } catch (const SessionAbandoned&) {
  } catch (...) {
    failure_ = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  GiveTurn(Turn::kTest);
}

void HeadlessSession::RunUntilWaiting() {
  if (finished_) return;
  if (!started_) {
    started_ = true;
    thread_ = std::thread([this] { ProgramThread(); });
  }
  GiveTurn(Turn::kProgram);
  AwaitTurn(Turn::kTest);
  if (failure_) {
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

void HeadlessSession::RunToEnd() {
  toEnd_ = true;
  RunUntilWaiting();
  toEnd_ = false;
}

}  // namespace platform
