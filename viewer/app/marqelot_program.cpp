#include "viewer/app/marqelot_program.h"

#include <memory>

#include "viewer/app/viewer_modules.h"

namespace viewer {

void MarqelotEntry(platform::Machine& machine) {
  // The shared state alone is larger than a thread's stack likes (the work buffer and the
  // virtual screen), so the run's modules live on the heap.
  auto modules = std::make_unique<ViewerModules>(machine);
  modules->memv.RunProgram();
}

}  // namespace viewer
