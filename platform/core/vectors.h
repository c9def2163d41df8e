// The interrupt vector table. A vector holds a handler: plain C++ code that takes the
// register image. Programs save a vector, install their own and chain to the saved one by
// calling it, exactly as a real handler does PUSHF + CALL FAR to the old address.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/regs.h"

namespace platform {

class Vector {
 public:
  using Handler = std::function<void(Regs&)>;

  Vector() = default;  // the empty vector: calling it does nothing (an IRET)
  Vector(std::string name, Handler handler)
      : target_(std::make_shared<Target>(Target{std::move(name), std::move(handler)})) {}

  void operator()(Regs& regs) const {
    if (target_ && target_->handler) target_->handler(regs);
  }
  bool IsEmpty() const { return !target_; }
  // A readable name for traces and test failures ("bios.int08", "Ticker.hook").
  const std::string& Name() const;

  // Two vectors are equal when they point to the same handler, as two far pointers are.
  friend bool operator==(const Vector& a, const Vector& b) { return a.target_ == b.target_; }

 private:
  struct Target {
    std::string name;
    Handler handler;
  };
  std::shared_ptr<const Target> target_;
};

class VectorTable {
 public:
  const Vector& Get(std::uint8_t number) const { return vectors_[number]; }
  void Set(std::uint8_t number, Vector vector) {
    // A handler may replace its own vector while it runs (a program's end restores the
    // vectors it saved): the replaced one stays alive until the outermost call returns.
    if (callsRunning_ > 0) replaced_.push_back(std::move(vectors_[number]));
    vectors_[number] = std::move(vector);
  }
  // Runs the handler of vector `number`. The vector is not copied for the call (a copy of
  // its shared handler costs two atomic counts on every interrupt): Set keeps what it
  // replaces meanwhile.
  void Call(std::uint8_t number, Regs& regs) {
    const Running running(*this);
    vectors_[number](regs);
  }

 private:
  // A call in progress, however it ends (a program's end unwinds through its handlers).
  class Running {
   public:
    explicit Running(VectorTable& table) : table_(table) { ++table_.callsRunning_; }
    ~Running() {
      if (--table_.callsRunning_ == 0) table_.replaced_.clear();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    VectorTable& table_;
  };

  std::array<Vector, 256> vectors_{};
  int callsRunning_ = 0;
  std::vector<Vector> replaced_;  // vectors replaced during the calls running now
};

}  // namespace platform
