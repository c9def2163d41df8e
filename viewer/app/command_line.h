// The viewer's command line: only its first argument counts, read into a field of six places
// as the DOS program did, so that a long argument cannot equal an option.
#pragma once

#include <string_view>

#include "viewer/common/fixed_string.h"

namespace viewer {

struct StartOptions {
  bool cga = false;         // "/CGA": wait for the retrace before each page cell
  bool monochrome = false;  // "/NB": fixed monochrome page attributes
};

// The first argument of the command tail, cut to six places and upper-cased (a-z only).
// Blanks before it are skipped; a quoted argument runs to the next same quote; any other
// argument keeps its first character (a leading slash too) and ends before a blank or slash.
FixedString<6> ReadFirstArgument(std::string_view tail);

StartOptions ParseStartOptions(std::string_view tail);

}  // namespace viewer
