// Not built yet: the minimum the machine needs to be wired; the DOS services come next.
#include "platform/dos.h"

#include "platform/machine.h"

namespace platform {

struct Dos::State {};

Dos::Dos(Machine& machine) : machine_(machine), state_(std::make_unique<State>()) {
  (void)machine_;
}
Dos::~Dos() = default;

[[noreturn]] void Dos::Terminate(std::uint8_t code) { throw ProgramExit{code}; }

}  // namespace platform
