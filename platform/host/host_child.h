// Host programs started by the emulated DOS: a child process on a pseudo-terminal of 80 x 25
// whose output is drawn into the emulated text screen at the BIOS cursor, as a DOS program's
// output would be, and which receives the keys typed on the emulated keyboard. Ctrl+Break
// ends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/host_services.h"

namespace platform {

class Machine;

// Runs argv[0] (a host path) with the arguments that follow and the host's environment, and
// returns when it has ended.
HostChildResult RunHostChild(Machine& machine, const std::vector<std::string>& argv);

}  // namespace platform
