// The viewer marker: bytes that every viewer program carries in its image, by which
// marqelot-book knows a program it may append a book to (the text is in the container
// header). Kept by the compiler and the linker although nothing reads it.
#include "format/container.h"

namespace {

[[gnu::used, gnu::retain]] constexpr viewer::container::MarkerBytes kViewerMarker =
    viewer::container::PlainViewerMarker();

}  // namespace
