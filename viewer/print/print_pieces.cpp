#include "viewer/print/print_pieces.h"

#include <string>

#include "viewer/document/anallexi.h"

namespace viewer {

namespace {
constexpr std::string_view kCrLf = "\r\n";
// The rule under the header and above the footer: 78 "─".
constexpr std::size_t kRuleLength = 78;
constexpr char kRuleCharacter = '\xC4';
constexpr std::string_view kPortNames = "LPT-LPT1-LPT2-COM1-COM2-COM3-COM4";
constexpr std::uint8_t kColourChange = 0x0D;

// A character as a printer gets it: a control character (below 20h) is a blank.
char Printable(char c) {
  return static_cast<std::uint8_t>(c) < 0x20 ? ' ' : c;
}

void AppendRule(std::string& piece) {
  piece.append(kRuleLength, kRuleCharacter);
}

// A header or footer field (title, author, date, chapter name) as printed: its own runs
// expanded, then every control character a blank, as in the chapter's lines. The field is
// expanded on its own, so that markup cut at its end cannot take the layout's bytes behind it
// (an FFh closing the date would otherwise make thirteen LF of the CR LF that follows).
std::string PrintedField(std::string_view field) {
  FixedString<264> expanded(field);
  ANALLEXI::ExpandRuns(expanded);
  std::string printed(expanded.View());
  for (char& c : printed) c = Printable(c);
  return printed;
}

// Appends a field and the blanks that pad the line to `width`. The padding counts the field as
// it is stored, before its runs are expanded, so that a field written with run markup lays out
// as it always has.
void AppendPadded(std::string& line, std::string_view field, std::size_t width) {
  const std::size_t stored = line.size() + field.size();
  line += PrintedField(field);
  if (stored < width) line.append(width - stored, ' ');
}
}  // namespace

// A length of 66 gives 63: four header lines and 59 of text, with three left for the footer. The
// smallest accepted length, 11, gives 8, which still leaves room for text after the header.
std::uint16_t PrintLinesPerPage(std::uint16_t pageLength) {
  return pageLength > 10 && pageLength < 255 ? static_cast<std::uint16_t>(pageLength - 3) : 63;
}

PrintText BuildPageHeader(const ChapterDescriptor& chapter) {
  std::string header = " Titre  : ";
  AppendPadded(header, chapter.title.View(), 80);
  header += kCrLf;
  std::string author = " Auteur : ";
  AppendPadded(author, chapter.author.View(), 59);
  header += author;
  header += " Date : ";
  header += PrintedField(chapter.date.View());
  header += kCrLf;
  AppendRule(header);
  header += kCrLf;
  header += kCrLf;
  return PrintText(header);
}

PrintText BuildPageFooter(const ChapterDescriptor& chapter, std::uint16_t page) {
  std::string footer(kCrLf);
  AppendRule(footer);
  footer += kCrLf;
  if (!chapter.previous.Empty()) {
    footer += "Chp - : ";
    footer += PrintedField(chapter.previous.View());
  }
  if (!chapter.next.Empty()) {
    footer += " Chp + : ";
    footer += PrintedField(chapter.next.View());
  }
  footer += "      Page : ";
  std::string number = std::to_string(page);
  if (number.size() < 6) number.insert(0, 6 - number.size(), ' ');
  footer += number;
  footer += kCrLf;
  footer += '\f';
  footer += kCrLf;
  return PrintText(footer);
}

PrintText BuildPrintedLine(std::string_view stored, std::uint8_t linkOpen, std::uint8_t linkClose) {
  PrintText text(stored);
  ANALLEXI::ExpandRuns(text);
  std::string line;
  const std::string_view expanded = text.View();
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    if (static_cast<std::uint8_t>(expanded[i]) == kColourChange) {
      ++i;  // the attribute byte goes with it
      continue;
    }
    line += expanded[i];
  }
  for (char& c : line) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == linkOpen) {
      c = '{';
    } else if (byte == linkClose) {
      c = '}';
    } else {
      c = Printable(c);
    }
  }
  return PrintText(line);
}

// The match is exact and case-sensitive: "LPT1" is found as the second name, while "lpt1", "LPT1:"
// and an empty name are not ports.
bool IsPortDestination(std::string_view destination) {
  destination = destination.substr(0, destination.find('\0'));
  std::string_view names = kPortNames;
  while (!names.empty()) {
    const std::size_t dash = names.find('-');
    if (names.substr(0, dash) == destination) return true;
    if (dash == std::string_view::npos) break;
    names.remove_prefix(dash + 1);
  }
  return false;
}

}  // namespace viewer
