// Ticker: counts the PC's timer interrupts (18.2 per second) in TickCount, so that waits can
// be measured in ticks. It hooks interrupt 08h for as long as the program runs and chains to
// the handler it found, which keeps the BIOS time of day and the end-of-interrupt going.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/machine.h"
#include "platform/core/vectors.h"

namespace viewer {

class Ticker {
 public:
  // Keeps the current vector 08h, registers the exit procedure that puts it back at every
  // end of the program, then points 08h to the tick hook.
  explicit Ticker(platform::Machine& machine);
  // A Ticker that goes away before the program ends unhooks itself if nobody hooked on top
  // of it; otherwise the hook stays in the chain and only passes the interrupt on.
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Incremented at every timer interrupt; wraps from 65535 to 0. Only Delay resets it.
  std::uint16_t TickCount = 0;

 private:
  // What the hook and the exit procedure share; it outlives the Ticker when the machine
  // still holds the hook.
  struct Link {
    Ticker* owner = nullptr;
    platform::Vector previous;
    bool restored = false;
  };
  static void Restore(platform::Machine& machine, Link& link);

  platform::Machine& machine_;
  std::shared_ptr<Link> link_;
  platform::Vector hook_;
};

}  // namespace viewer
