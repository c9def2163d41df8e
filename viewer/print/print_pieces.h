// The pieces a print job sends: the page header, the page footer and a chapter line made
// plain. Each is the bytes as they go to the printer, code page 437 with CR LF line ends, cut
// to the 263 characters of a print text.
#pragma once

#include <cstdint>
#include <string_view>

#include "viewer/state/page_view.h"

namespace viewer {

// One piece of a job as it is built: longer pieces are cut.
using PrintText = FixedString<264>;

// Lines a page holds before its footer, the four header lines among them: the chapter's page
// length less three when it lies between 10 and 255 (both excluded), else 63 (a 66-line page).
std::uint16_t PrintLinesPerPage(std::uint16_t pageLength);

// The four header lines: title, author and date, a rule of 78 "─" and an empty line. The
// fields are the book's bytes: each has its runs expanded and its control characters printed
// as blanks, so that the only control characters of a header are its line ends.
PrintText BuildPageHeader(const ChapterDescriptor& chapter);
// The footer: an empty line, the rule, the previous and next chapters when named and the
// page number right-aligned in six places, then a form feed and CR LF. The chapter names are
// printed as the header's fields are.
PrintText BuildPageFooter(const ChapterDescriptor& chapter, std::uint16_t page);
// A stored line as printed: runs expanded, colour changes dropped, the link characters as
// "{" and "}", other control characters as blanks. The CR LF is not part of it.
PrintText BuildPrintedLine(std::string_view stored, std::uint8_t linkOpen, std::uint8_t linkClose);

// Whether a destination is one of the printer and serial ports that a job writes from their
// start, "LPT-LPT1-LPT2-COM1-COM2-COM3-COM4"; every other destination is appended to.
bool IsPortDestination(std::string_view destination);

}  // namespace viewer
