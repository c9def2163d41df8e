#include "viewer/input/ticker.h"

#include "platform/dos/dos.h"

namespace viewer {

namespace {
constexpr std::uint8_t kTimerInterrupt = 0x08;
}  // namespace

Ticker::Ticker(platform::Pc& machine) : machine_(machine), link_(std::make_shared<Link>()) {
  TickCount = 0;
  link_->owner = this;
  link_->previous = machine_.Dos().GetVector(kTimerInterrupt);
  machine_.Dos().AddExitProcedure([&machine, link = link_] { Restore(machine, *link); });
  hook_ = platform::Vector("Ticker.hook", [&machine, link = link_](platform::Regs& regs) {
    // Interrupts back on at once: the tick must not hold off the keyboard and the clock.
    machine.Sti();
    if (link->owner) ++link->owner->TickCount;
    // As PUSHF + CALL FAR: the previous handler returns here with its IRET.
    link->previous(regs);
  });
  machine_.Dos().SetVector(kTimerInterrupt, hook_);
}

Ticker::~Ticker() {
  link_->owner = nullptr;
  if (!link_->restored && machine_.Dos().GetVector(kTimerInterrupt) == hook_) {
    Restore(machine_, *link_);
  }
}

void Ticker::Restore(platform::Pc& machine, Link& link) {
  if (link.restored) return;
  link.restored = true;
  machine.Dos().SetVector(kTimerInterrupt, link.previous);
}

}  // namespace viewer
