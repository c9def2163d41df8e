// Finding a text in the lines of a chapter, as the reader sees them: a stored line is looked
// at through its rendered cells (colour escapes, runs and tabs applied, hidden link targets
// left out), and letters compare without regard to case or accents (é, è, ê, ë and É match
// e; the code page 437 letters and their upper forms). Pure code over bytes: the chapter
// find walks the stored lines, the book find the scrambled bodies read from the document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// The longest text the reader can look for.
inline constexpr std::size_t kLongestQuery = 40;

// A code page 437 byte as it compares: letters lower-case and without accents; every other
// byte as it is.
std::uint8_t FoldLetter(std::uint8_t byte);
// The whole text folded.
std::string FoldText(std::string_view text);

// How a chapter shows its lines: its two link characters, and whether they are seen (hidden
// ones show as blanks, and compare so).
struct SearchStyle {
  std::uint8_t linkOpen = 0;
  std::uint8_t linkClose = 0;
  bool showLinkMarkers = true;
};

// The 1-based virtual column, `from` or later, at which the rendered line `line` (stored
// bytes, terminator included or not) shows `folded` (a folded, non-empty text); 0 when it
// does not. Columns are those of the page's 132-column rows.
int FindInLine(std::span<const std::uint8_t> line, const SearchStyle& style,
               std::string_view folded, int from = 1);

// A text prepared for looking through scrambled bodies: folded, and the scrambled bytes of
// one of its letters, the rarest in French text. Every character a line shows (blanks aside)
// is one of its own bytes, so a line that holds none of these bytes cannot show the text and
// is passed over without being unscrambled.
struct BodyQuery {
  std::string folded;
  std::vector<std::uint8_t> scrambledVariants;  // empty: a text of blanks, every line looked at
  std::size_t rarestAt = 0;                     // where that letter first stands in the text
};
BodyQuery MakeBodyQuery(std::string_view folded);

// One chapter body looked through in its scrambled form, as the document stores it: the
// lines from `body` on up to the end line.
struct BodyScan {
  bool found = false;       // a line shows the text
  bool complete = false;    // the end line, or the text, was reached within `body`
  std::size_t used = 0;     // bytes of whole lines looked at; a caller that must read more
                            // starts again from body + used
  std::uint32_t lines = 0;  // text lines looked at (the count goes on from `linesBefore`)
};
BodyScan ScanScrambledBody(std::span<const std::uint8_t> body, const SearchStyle& style,
                           const BodyQuery& query, std::uint32_t linesBefore = 0);

// The cells of a page row.
inline constexpr std::size_t kRowColumns = 132;

// Every match of one chapter body, counted as the page marks them: on each line left to
// right, the next one looked for after the last (none overlapping); and the first line that
// shows one.
struct BodyTally {
  std::uint32_t matches = 0;
  std::uint32_t firstLine = 0;  // 1-based among the chapter's text lines; 0 while none
  int firstColumn = 0;          // the 1-based column of that line's first match
  // The characters that line's cells show (markup applied, hidden link marks and targets as
  // the page shows them), blanks past its end.
  std::array<std::uint8_t, kRowColumns> firstCells{};
};
// The scan of ScanScrambledBody taken on to the end line, every line that shows the text
// counted into `tally`, which goes on from what the parts before `body` counted (as the line
// count goes on from `linesBefore`). `found` tells that `tally` holds a match.
BodyScan TallyScrambledBody(std::span<const std::uint8_t> body, const SearchStyle& style,
                            const BodyQuery& query, BodyTally& tally,
                            std::uint32_t linesBefore = 0);

}  // namespace viewer
