// The viewer's program entry: every module of one run (ViewerModules), then the start
// procedure. It ends through DOS's terminate service with the program's exit code.
#pragma once

#include "platform/core/machine.h"

namespace viewer {

void MarqelotEntry(platform::Machine& machine);

}  // namespace viewer
