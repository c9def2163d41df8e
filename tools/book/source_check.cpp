// The checks of the whole book, once every file is read: the names that tags, aliases, links
// and backgrounds give, chapters the viewer would misread or could not hold, and the chapter
// the book opens at. A chapter whose lines had an error gets none of these warnings.
#include <algorithm>
#include <cstdio>

#include "codepage/cp437.h"
#include "tools/book/source_parser.h"

namespace book::detail {

namespace {

constexpr std::string_view kTagSign = "\xe2\x89\xa1";  // "≡" in UTF-8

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
  std::size_t at = 0;  // the byte that opens the link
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
  constexpr std::size_t kColumns = 132;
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
    name = name.substr(0, container::kNameSize);
    if (std::optional<std::string> hidden = HiddenTarget(line, mark.opener + 1, close))
      name = std::move(*hidden);
    if (!name.empty()) targets.push_back({name, mark.opener});
  }
  return targets;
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
  if (!owners.count(c.sharesBodyOf))
    ErrorAt(FileOf(p), p.sharesLine, p.sharesColumn,
            "shares names no earlier chapter with its own body: " + cp437::ToUtf8(c.sharesBodyOf));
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
      WarnAt(FileOf(p), t.line, 1, shown + " names no chapter: " + cp437::ToUtf8(t.value));
    } else if (tag.kind == container::TagKind::kAlias) {
      const std::size_t eq = t.value.find("==");
      if (eq == std::string::npos) {
        WarnAt(FileOf(p), t.line, 1, "alias without \"==\": the viewer ignores it");
      } else if (!nameRefused_ && !Exists(RefName(t.value.substr(eq + 2, 20)))) {
        WarnAt(FileOf(p), t.line, 1,
               "alias target names no chapter: " + cp437::ToUtf8(t.value.substr(eq + 2)));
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
      WarnAt(FileOf(p), LineOf(p, k), LinkColumnOf(p, k, link.at),
             "link names no chapter: " + cp437::ToUtf8(container::TrimmedName(target)));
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

void Parser::CheckStartChapter() {
  if (anyError_) return;
  const bool contents = Exists(RefName(container::kContentsChapterName));
  if (contents) return;
  const bool introduction = Exists(RefName(container::kIntroductionChapterName));
  WarnAt(firstFile_, 0, 0,
         std::string(introduction ? "no chapter Sommaire: the viewer looks it up before it "
                                    "opens Introduction,"
                                  : "no chapter to start on: the viewer opens Introduction, or "
                                    "Sommaire when there is none; without Sommaire it") +
             " shows \"Sommaire n'est pas un chapitre d\xc3\xa9"
             "fini\" and ends");
}

}  // namespace book::detail
