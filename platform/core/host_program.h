// The one host fact about the running program that DOS passes on: its own file. A program
// started on the host gets this path behind its environment, so it can read itself (the
// viewer reads its book from there).
#pragma once

#include <string>

namespace platform {

// The full path of the running executable, or "" when the host cannot tell.
std::string HostExecutablePath();

}  // namespace platform
