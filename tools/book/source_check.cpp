// The checks of the whole book, once every file is read: the names that tags, aliases, links
// and backgrounds give, chapters the viewer would misread or could not hold, and the chapter
// the book opens at. A chapter whose lines had an error gets none of these warnings.
#include <algorithm>
#include <cstdio>

#include "codepage/cp437.h"
#include "format/line_cells.h"
#include "tools/book/source_parser.h"

namespace book::detail {

namespace {

constexpr std::string_view kTagSign = "\xe2\x89\xa1";  // "≡" in UTF-8
// The cells of a row of the viewer's virtual screen, into which a line is laid out.
constexpr auto kRowCells = static_cast<std::size_t>(container::kRowCells);

// A name as a chapter reference: its first 20 bytes, blank-padded.
container::Name RefName(std::string_view bytes) {
  return container::PadName(bytes);
}

bool IsTagLine(std::string_view line) {
  return line.size() >= 4 && static_cast<std::uint8_t>(line[0]) == container::kTagByte;
}

// A tag line as the viewer's line buffer holds it (up to its first 00h), each FFh n c
// replaced by n copies of c; a missing count or character reads as 00h, and a 00h copied in
// ends the text.
std::string ExpandedRuns(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<std::uint8_t>(line[i]) != container::kRunByte) {
      out.push_back(line[i++]);
      continue;
    }
    const auto count = static_cast<std::uint8_t>(i + 1 < line.size() ? line[i + 1] : '\0');
    out.append(count, i + 2 < line.size() ? line[i + 2] : '\0');
    i += 3;
  }
  return out.substr(0, out.find('\0'));
}

// Skips a colour escape at `i`: 0Dh x, or 0Dh 0Dh y, which the viewer reads as one escape.
std::size_t AfterColourEscape(std::string_view line, std::size_t i) {
  return i + ((i + 1 < line.size() && line[i + 1] == '\x0D') ? 3 : 2);
}

struct LinkTarget {
  std::string name;
  std::size_t at = 0;     // the byte that opens the link
  std::size_t shown = 0;  // the characters of its visible text, before the cut to a name's 20
};

// A link's hidden target: what follows the F0h that comes before its closing character
// (runs expanded, colour escapes removed); nothing when the link has no F0h.
std::optional<std::string> HiddenTarget(std::string_view line, std::size_t after,
                                        std::uint8_t close) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(line[i]); };
  std::size_t i = after;
  while (i < line.size() && byte(i) != close && byte(i) != container::kTagByte) {
    if (byte(i) == container::kAttributeByte) {
      i = AfterColourEscape(line, i);
    } else {
      i += byte(i) == container::kRunByte ? 3 : 1;
    }
  }
  if (i >= line.size() || byte(i) != container::kTagByte) return std::nullopt;
  std::string name;
  for (++i; i < line.size() && byte(i) != close;) {
    if (byte(i) == container::kAttributeByte) {
      i = AfterColourEscape(line, i);
    } else if (byte(i) == container::kRunByte) {
      if (i + 2 < line.size()) name.append(byte(i + 1), line[i + 2]);
      i += 3;
    } else {
      name.push_back(line[i++]);
    }
  }
  return name;
}

// The names the links of a text line lead to, read as the viewer reads them. The line is laid
// out in its row of 132 cells (runs expanded, a tab as four blanks, colour escapes and hidden
// targets taking no cell); a link's visible text is what follows its opening cell up to the
// first closing character, cut to 20 characters. A link that holds F0h leads to its hidden
// target instead. Links that lead nowhere (an empty name) are left out: the viewer looks
// nothing up for them.
std::vector<LinkTarget> LinkTargets(std::string_view line, std::uint8_t open, std::uint8_t close) {
  constexpr std::size_t kColumns = kRowCells;
  std::string cells;
  struct Mark {
    std::size_t cell, opener;
  };
  std::vector<Mark> marks;
  enum { kOutside, kVisible, kHidden } state = kOutside;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(line[i]); };
  for (std::size_t i = 0; i < line.size() && cells.size() < kColumns;) {
    const std::uint8_t b = byte(i);
    if (b == container::kAttributeByte) {
      i = AfterColourEscape(line, i);
    } else if (b == container::kTab) {
      cells.append(4, ' ');
      ++i;
    } else if (b == container::kRunByte) {
      if (i + 2 < line.size()) cells.append(byte(i + 1), line[i + 2]);
      i += 3;
    } else if (b == open) {
      marks.push_back({cells.size(), i});
      cells.push_back(line[i++]);
      state = kVisible;
    } else if (b == close) {
      cells.push_back(line[i++]);
      state = kOutside;
    } else if (b == container::kTagByte && state == kVisible) {
      state = kHidden;
      ++i;
    } else {
      if (state != kHidden) cells.push_back(line[i]);
      ++i;
    }
  }
  cells.resize(kColumns, ' ');
  std::vector<LinkTarget> targets;
  for (const Mark& mark : marks) {
    if (mark.cell >= kColumns) continue;
    std::string name = cells.substr(mark.cell + 1, 78);
    name = name.substr(0, name.find(static_cast<char>(close)));
    std::size_t shown = name.size();
    name = name.substr(0, container::kNameSize);
    if (std::optional<std::string> hidden = HiddenTarget(line, mark.opener + 1, close)) {
      name = std::move(*hidden);
      shown = 0;
    }
    if (!name.empty()) targets.push_back({name, mark.opener, shown});
  }
  return targets;
}

// The cells a text line takes once laid out (runs expanded, a tab as four blanks, colour
// escapes and hidden link targets taking none).
std::size_t LaidOutWidth(std::string_view line, std::uint8_t open, std::uint8_t close) {
  std::size_t cells = 0;
  enum { kOutside, kVisible, kHidden } state = kOutside;
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<std::uint8_t>(line[i]);
    if (b == container::kAttributeByte) {
      i = AfterColourEscape(line, i);
      continue;
    }
    if (b == container::kRunByte) {
      if (i + 2 < line.size()) cells += static_cast<std::uint8_t>(line[i + 1]);
      i += 3;
      continue;
    }
    if (b == open) {
      state = kVisible;
    } else if (b == close) {
      state = kOutside;
    } else if (b == container::kTagByte && state == kVisible) {
      state = kHidden;
      ++i;
      continue;
    }
    if (state != kHidden) cells += b == container::kTab ? 4 : 1;
    ++i;
  }
  return cells;
}

// A value's text without the blanks that end it.
std::string_view WithoutTrailingBlanks(std::string_view value) {
  const std::size_t end = value.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
}

// What a cut drops, shown in a message: its first characters.
std::string Dropped(std::string_view rest) {
  constexpr std::size_t kShown = 20;
  std::string shown = "\"";
  shown += cp437::ToUtf8(rest.substr(0, kShown));
  shown += rest.size() > kShown ? "...\"" : "\"";
  return shown;
}

}  // namespace

container::Name Parser::ChapterTags::LookedUp(std::string_view name) const {
  const container::Name key = RefName(name);
  for (std::size_t slot = 1; slot <= 10; ++slot)
    if (slots[slot] && slots[slot]->first == key) return slots[slot]->second;
  return key;
}

void Parser::CheckReferences() {
  const std::vector<Chapter>& chapters = result_.book.chapters;
  // The names that chapters share the bodies of, and those of them that have a body of
  // their own so far: only these are kept, not every chapter's name.
  std::set<std::string> shared, owners;
  for (const Chapter& c : chapters)
    if (!c.sharesBodyOf.empty()) shared.insert(c.sharesBodyOf);
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const Chapter& c = chapters[i];
    const Pending& p = pending_[i];
    CheckShares(c, p, shared, owners);
    if (p.failed) continue;
    const ChapterTags tags = TagsOf(c, p);
    CheckTags(p, tags);
    CheckTextLines(c, p);
    CheckBackground(c, p);
    CheckLinks(c, p, tags);
    CheckMemory(c, p);
    CheckCuts(c, p, tags);
  }
  CheckStartChapter();
}

int Parser::LinkColumnOf(const Pending& p, std::size_t k, std::size_t at) const {
  const LinkColumn key{p.firstLine + static_cast<std::uint32_t>(k), static_cast<std::uint8_t>(at),
                       0};
  const auto found = std::lower_bound(linkColumns_.begin(), linkColumns_.end(), key);
  return found != linkColumns_.end() && found->line == key.line && found->at == at ? found->column
                                                                                   : 1;
}

void Parser::CheckShares(const Chapter& c, const Pending& p, const std::set<std::string>& shared,
                         std::set<std::string>& owners) {
  if (c.sharesBodyOf.empty()) {
    if (!shared.empty()) {
      std::string name = container::TrimmedName(c.entry.name);
      if (shared.count(name) != 0) owners.insert(std::move(name));
    }
    return;
  }
  if (!owners.count(c.sharesBodyOf)) {
    ErrorAt(FileOf(p), p.sharesLine, p.sharesColumn,
            "shares names no earlier chapter with its own body: " + cp437::ToUtf8(c.sharesBodyOf) +
                (Exists(RefName(c.sharesBodyOf)) ? "" : DidYouMean(c.sharesBodyOf, nullptr)));
  }
  if (!c.lines.empty())
    ErrorAt(FileOf(p), p.line, 1, "a chapter that shares a body has no lines of its own");
}

Parser::ChapterTags Parser::TagsOf(const Chapter& c, const Pending& p) const {
  ChapterTags tags;
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    if (!IsTagLine(c.lines[k])) continue;
    const std::string line = ExpandedRuns(c.lines[k]);
    if (line.size() < 4) continue;
    const container::TagParts parts = container::SplitTagLine(line);
    tags.lines.push_back({std::string(parts.tag), std::string(parts.value), LineOf(p, k)});
  }
  // Alias slots 1 to 10 (AL0 is the tenth); a look-up takes the first slot whose name
  // matches, whichever line set it, and does not translate the target again.
  for (const TagLine& t : tags.lines) {
    const std::optional<container::TagMatch> match = container::MatchTag(t.tag);
    const std::size_t eq = t.value.find("==");
    if (!match || match->tag->kind != container::TagKind::kAlias || eq == std::string::npos)
      continue;
    tags.slots[match->aliasSlot] = {RefName(t.value.substr(0, std::min<std::size_t>(eq, 20))),
                                    RefName(t.value.substr(eq + 2, 20))};
  }
  return tags;
}

void Parser::CheckTags(const Pending& p, const ChapterTags& tags) {
  for (const TagLine& t : tags.lines) {
    const std::string shown = std::string(kTagSign) + cp437::ToUtf8(t.tag.substr(1));
    const std::optional<container::TagMatch> match = container::MatchTag(t.tag);
    if (!match) {
      std::string known;
      for (const container::HeaderTag& tag : container::kHeaderTags)
        known += std::string(known.empty() ? "" : " ") + std::string(kTagSign) +
                 std::string(tag.letters) + (tag.kind == container::TagKind::kAlias ? "0-9" : "");
      WarnAt(FileOf(p), t.line, 1,
             "unknown tag \"" + shown + "\": the viewer ignores this line (the tags are " + known +
                 ")");
      continue;
    }
    const container::HeaderTag& tag = *match->tag;
    if (tag.kind != container::TagKind::kButtons &&
        t.value.find_first_not_of(' ') == std::string::npos) {
      WarnAt(FileOf(p), t.line, 1,
             shown + " without a value: it sets " + std::string(tag.meaning) + " to nothing");
      continue;
    }
    if (tag.namesChapter && !nameRefused_ && !Exists(tags.LookedUp(t.value.substr(0, 20)))) {
      WarnAt(FileOf(p), t.line, 1,
             shown + " names no chapter: " + cp437::ToUtf8(t.value) +
                 DidYouMean(container::TrimmedName(tags.LookedUp(t.value.substr(0, 20))), &tags));
    } else if (tag.kind == container::TagKind::kAlias) {
      const std::size_t eq = t.value.find("==");
      if (eq == std::string::npos) {
        WarnAt(FileOf(p), t.line, 1, "alias without \"==\": the viewer ignores it");
      } else if (!nameRefused_ && !Exists(RefName(t.value.substr(eq + 2, 20)))) {
        WarnAt(FileOf(p), t.line, 1,
               "alias target names no chapter: " + cp437::ToUtf8(t.value.substr(eq + 2)) +
                   DidYouMean(t.value.substr(eq + 2, 20), nullptr));
      }
    }
  }
}

void Parser::CheckTextLines(const Chapter& c, const Pending& p) {
  if (!c.sharesBodyOf.empty()) return;
  if (std::any_of(c.lines.begin(), c.lines.end(),
                  [](const std::string& line) { return !IsTagLine(line); }))
    return;
  WarnAt(FileOf(p), p.line, 1,
         "chapter without text lines: the viewer reads on past its end line into what follows");
}

void Parser::CheckBackground(const Chapter& c, const Pending& p) {
  const container::ChapterEntry& e = c.entry;
  if (e.background == 0 || nameRefused_) return;
  const std::string fond = container::BackgroundChapterName(e.background);
  if (!Exists(RefName(fond)))
    WarnAt(FileOf(p), p.line, 1, "background chapter " + fond + " does not exist");
}

void Parser::CheckLinks(const Chapter& c, const Pending& p, const ChapterTags& tags) {
  if (nameRefused_) return;
  // Links of the text lines (tag lines are never shown), as the viewer follows them.
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    const std::string& line = c.lines[k];
    if (IsTagLine(line)) continue;
    for (const LinkTarget& link : LinkTargets(line, static_cast<std::uint8_t>(c.entry.linkOpen),
                                              static_cast<std::uint8_t>(c.entry.linkClose))) {
      const container::Name target = tags.LookedUp(link.name);
      if (Exists(target)) continue;
      const std::string name = container::TrimmedName(target);
      const std::string cut = link.shown > container::kNameSize
                                  ? " (its text is " + std::to_string(link.shown) +
                                        " characters, of which the viewer looks up the first 20)"
                                  : "";
      WarnAt(FileOf(p), LineOf(p, k), LinkColumnOf(p, k, link.at),
             "link names no chapter: " + cp437::ToUtf8(name) + cut + DidYouMean(name, &tags));
    }
  }
}

void Parser::CheckMemory(const Chapter& c, const Pending& p) {
  if (!c.sharesBodyOf.empty()) return;
  const std::size_t needed = ChapterHeapBytes(c);
  const std::size_t limit = ViewerHeapLimit();
  if (needed <= limit) return;
  std::size_t textLines = 0;
  for (const std::string& line : c.lines) textLines += IsTagLine(line) ? 0 : 1;
  WarnAt(FileOf(p), p.line, 10,
         "chapter " + cp437::ToUtf8(container::TrimmedName(c.entry.name)) + " does not fit the " +
             "viewer's memory: its " + std::to_string(textLines) + " text lines take " +
             std::to_string(needed) + " bytes of the " + std::to_string(limit) +
             " it has, and it would show \"Pas assez de m\xc3\xa9moire !\" instead; split it");
}

std::string Parser::CloseToContents() {
  const Closest close = ClosestName(container::kContentsChapterName, nullptr);
  if (close.name.empty()) return "";
  return "; the chapter \"" + cp437::ToUtf8(close.name) + "\" comes close" +
         (close.caseOnly ? " (names compare with their letter case)" : "") +
         ": is it meant to be Sommaire?";
}

void Parser::CheckCuts(const Chapter& c, const Pending& p, const ChapterTags& tags) {
  constexpr std::size_t kBarRow = 25, kScreenColumns = 80;
  // The position indicator: a line number in six columns, "/", the total in six, and the
  // print mark in two.
  constexpr std::size_t kStatusColumns = 15;
  bool buttons = false;
  std::string_view title;
  for (const TagLine& t : tags.lines) {
    const std::optional<container::TagMatch> match = container::MatchTag(t.tag);
    if (!match) continue;
    const container::HeaderTag& tag = *match->tag;
    const std::string shown = std::string(kTagSign) + cp437::ToUtf8(t.tag.substr(1));
    const std::string_view value = WithoutTrailingBlanks(t.value);
    if (tag.kind == container::TagKind::kButtons) buttons = true;
    if (tag.kind == container::TagKind::kTitle) title = t.value.substr(0, tag.kept);
    if (tag.kind == container::TagKind::kAlias) {
      const std::size_t eq = value.find("==");
      if (eq == std::string_view::npos) continue;
      const std::string_view name = value.substr(0, eq), target = value.substr(eq + 2);
      for (const auto& [part, text] : {std::pair{"name", name}, std::pair{"target", target}}) {
        if (text.size() <= tag.kept) continue;
        WarnAt(FileOf(p), t.line, 1,
               shown + " " + part + " is " + std::to_string(text.size()) +
                   " characters: the viewer keeps the first " + std::to_string(tag.kept) +
                   " and drops " + Dropped(text.substr(tag.kept)));
      }
    } else if (tag.kept != 0 && value.size() > tag.kept) {
      WarnAt(FileOf(p), t.line, 1,
             shown + " is " + std::to_string(value.size()) +
                 " characters: the viewer keeps the first " + std::to_string(tag.kept) +
                 " and drops " + Dropped(value.substr(tag.kept)));
    }
  }
  const container::ChapterEntry& e = c.entry;
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    if (IsTagLine(c.lines[k])) continue;
    const std::size_t width = LaidOutWidth(c.lines[k], static_cast<std::uint8_t>(e.linkOpen),
                                           static_cast<std::uint8_t>(e.linkClose));
    if (width > kRowCells)
      WarnAt(FileOf(p), LineOf(p, k), 1,
             "text line is " + std::to_string(width) +
                 " columns wide once laid out: the viewer "
                 "shows its first " +
                 std::to_string(kRowCells));
  }
  const auto warn = [&](const std::string& message) { WarnAt(FileOf(p), p.line, 1, message); };
  if (buttons && e.statusRow == kBarRow)
    warn(
        "status on row 25, the row of the button bar (\xe2\x89\xa1"
        "BRO): the position "
        "indicator is written over the bar");
  if (e.statusRow != 0 && e.statusColumn + kStatusColumns - 1 > kScreenColumns)
    warn("status at column " + std::to_string(e.statusColumn) + ": the position indicator takes " +
         std::to_string(kStatusColumns) +
         " columns, and past column 80 it goes on at the start of "
         "the next row");
  if (buttons && e.titleRow == kBarRow && !title.empty())
    warn(
        "title on row 25, the row of the button bar (\xe2\x89\xa1"
        "BRO): the title is written "
        "over the bar");
  if (e.titleRow != 0 && !title.empty() && e.titleColumn + title.size() - 1 > kScreenColumns)
    warn("title at column " + std::to_string(e.titleColumn) + ": the title's " +
         std::to_string(title.size()) + " characters go past column 80, on to the next row");
  if (buttons && e.frameBottom >= kBarRow)
    warn("frame bottom " + std::to_string(e.frameBottom) +
         " reaches row 25, the row of the "
         "button bar (\xe2\x89\xa1"
         "BRO): " +
         (e.frameBottom == kBarRow ? std::string("the bar hides the frame's lower edge")
                                   : std::string("the text is drawn over the bar")));
}

void Parser::CheckStartChapter() {
  if (anyError_) return;
  const bool contents = Exists(RefName(container::kContentsChapterName));
  if (contents) {
    if (noContents_)
      WarnAt(noContentsFile_, noContentsLine_, 1,
             "contents: none, yet the book has a chapter Sommaire: remove the line");
    return;
  }
  // A book that cannot start is an error, unless its source says it has no contents (a book
  // made to show what the viewer does without one).
  if (noContents_) return;
  const bool introduction = Exists(RefName(container::kIntroductionChapterName));
  ErrorAt(firstFile_, 0, 0,
          std::string(introduction ? "no chapter Sommaire: the viewer looks it up before it "
                                     "opens Introduction,"
                                   : "no chapter to start on: the viewer opens Introduction, "
                                     "or Sommaire when there is none; without Sommaire it") +
              " shows \"Sommaire n'est pas un chapitre d\xc3\xa9"
              "fini\" and ends. Add a chapter Sommaire, or write \"contents: none\" in @book "
              "for a book that has none on purpose" +
              CloseToContents());
}

}  // namespace book::detail
