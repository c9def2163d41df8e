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
  void Set(std::uint8_t number, Vector vector) { vectors_[number] = std::move(vector); }

 private:
  std::array<Vector, 256> vectors_{};
};

}  // namespace platform
