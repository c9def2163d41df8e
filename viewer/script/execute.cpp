#include "viewer/script/execute.h"

#include "platform/dos/dos.h"

namespace viewer {
namespace {

constexpr std::size_t kProgramNameLength = 65;
constexpr std::size_t kTailLength = 128;

}  // namespace

std::uint16_t Execute(platform::Pc& machine, std::string_view program, std::string_view tail) {
  // The viewer's memory is the heap's used part; what the child takes comes from the rest,
  // so there is no block to shrink around the run.
  platform::Dos& dos = machine.Dos();
  const platform::DosError error =
      dos.Exec(program.substr(0, kProgramNameLength), tail.substr(0, kTailLength));
  if (error != platform::DosError::kNone) return static_cast<std::uint16_t>(error);
  return static_cast<std::uint16_t>(dos.ChildStatus() | kProgramRan);
}

}  // namespace viewer
