// The DOS memory the viewer runs in. The viewer's entry gives it to its machine, and the writer
// checks every chapter against it, so that a book it accepts is one the viewer can load.
#pragma once

#include <cstddef>

namespace viewer::container {

inline constexpr std::size_t kViewerHeapLimit = 400 * 1024;

}  // namespace viewer::container
