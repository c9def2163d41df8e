// Execute: the run time's program execution. Starts `program` with the command `tail`
// through DOS and hands back one status word: below 8000h a DOS error code (the program did
// not run), 8000h or more the child's termination word with bit 15 set (it ran and ended).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/pc.h"

namespace viewer {

inline constexpr std::uint16_t kProgramRan = 0x8000;

// At most the first 65 characters of `program` are the file name, and at most 128
// characters of `tail` are passed.
std::uint16_t Execute(platform::Pc& machine, std::string_view program, std::string_view tail);

}  // namespace viewer
