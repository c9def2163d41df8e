#include "tools/book/export_book.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace book {
namespace container = viewer::container;
namespace {

bool IsTagLine(const std::string& line) {
  return line.size() >= 4 && static_cast<std::uint8_t>(line[0]) == container::kTagByte;
}

// FFh n c as n copies of c, as the viewer expands a tag line before reading it.
std::string ExpandRuns(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (static_cast<std::uint8_t>(line[i]) == container::kRunByte && i + 2 < line.size()) {
      out.append(static_cast<std::uint8_t>(line[i + 1]), line[i + 2]);
      i += 2;
    } else {
      out.push_back(line[i]);
    }
  }
  return out;
}

// The alias NAME==TARGET of a tag's value, as the viewer splits it; nothing without "==".
void ReadAlias(std::string_view value, ExportChapter& chapter, std::size_t slot) {
  const std::size_t p = value.find("==");
  if (p == std::string_view::npos) return;
  ExportChapter::Alias& alias = chapter.aliases[slot - 1];
  alias.name = container::PadName(value.substr(0, std::min<std::size_t>(p, 20)));
  const std::string_view rest = value.substr(p + 2);
  alias.target = container::PadName(rest.substr(0, std::min<std::size_t>(rest.size(), 20)));
  chapter.aliasSet[slot - 1] = true;
}

void ApplyTag(const std::string& stored, ExportChapter& chapter) {
  const std::string line = ExpandRuns(stored);
  const std::optional<container::TagMatch> match =
      container::MatchTag(std::string_view(line).substr(0, 4));
  if (!match) return;
  const std::string_view value = container::SplitTagLine(line).value;
  const auto kept = [&](std::size_t n) { return std::string(value.substr(0, n)); };
  switch (match->tag->kind) {
    case container::TagKind::kPrevious:
      chapter.previous = container::PadName(value);
      break;
    case container::TagKind::kNext:
      chapter.next = container::PadName(value);
      break;
    case container::TagKind::kTitle:
      chapter.title = kept(60);
      break;
    case container::TagKind::kAuthor:
      chapter.author = kept(40);
      break;
    case container::TagKind::kDate:
      chapter.date = kept(10);
      break;
    case container::TagKind::kNote:
      chapter.note = kept(20);
      break;
    case container::TagKind::kButtons:
      chapter.buttons = true;
      break;
    case container::TagKind::kAlias:
      ReadAlias(value, chapter, match->aliasSlot);
      break;
    case container::TagKind::kPageLength:
      break;
  }
  // A value is kept up to its first NUL, as the viewer's character arrays keep it.
  for (std::string* text : {&chapter.title, &chapter.author, &chapter.date, &chapter.note})
    if (const std::size_t nul = text->find('\0'); nul != std::string::npos) text->resize(nul);
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<std::uint8_t>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        (b == '.' && !out.empty())) {
      out.push_back(c);
    } else {
      out += '_';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

ExportBook::ExportBook(const Decoded& decoded) {
  // Lines of each body by chapter name; a chapter that shares a body takes its owner's.
  std::map<std::string, const Chapter*> owners;
  for (const Chapter& chapter : decoded.book.chapters)
    if (chapter.sharesBodyOf.empty()) owners[container::TrimmedName(chapter.entry.name)] = &chapter;
  std::map<container::Name, const Chapter*> bodies;
  for (const Chapter& chapter : decoded.book.chapters) {
    const Chapter* owner = &chapter;
    if (!chapter.sharesBodyOf.empty()) {
      auto found = owners.find(chapter.sharesBodyOf);
      if (found != owners.end()) owner = found->second;
    }
    bodies[chapter.entry.name] = owner;
  }
  // Page names taken so far, in lower case: names differing only in case ("A" and "a") would
  // be one file on a file system that ignores case, so a later one gets a number.
  std::set<std::string> taken;
  auto fold = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (const container::ChapterEntry& entry : decoded.index) {
    ExportChapter chapter;
    chapter.entry = entry;
    chapter.name = container::TrimmedName(entry.name);
    const std::string base = "c-" + SafeFileName(chapter.name);
    chapter.page = base;
    for (int n = 2; !taken.insert(fold(chapter.page)).second; ++n)
      chapter.page = base + "-" + std::to_string(n);
    if (auto body = bodies.find(entry.name); body != bodies.end()) {
      for (const std::string& line : body->second->lines) {
        if (IsTagLine(line)) {
          ApplyTag(line, chapter);
        } else {
          chapter.text.push_back(line);
        }
      }
    }
    byName_[entry.name] = chapters_.size();
    chapters_.push_back(std::move(chapter));
  }
}

const ExportChapter* ExportBook::Find(const std::string& name) const {
  auto found = byName_.find(container::PadName(name));
  return found == byName_.end() ? nullptr : &chapters_[found->second];
}

const ExportChapter* ExportBook::Resolve(const ExportChapter& from, const std::string& name) const {
  container::Name key = container::PadName(name);
  for (std::size_t i = 0; i < from.aliases.size(); ++i) {
    if (from.aliasSet[i] && container::CompareNames(key, from.aliases[i].name) == 0) {
      key = from.aliases[i].target;
      break;
    }
  }
  auto found = byName_.find(key);
  return found == byName_.end() ? nullptr : &chapters_[found->second];
}

const ExportChapter* ExportBook::Background(const ExportChapter& chapter) const {
  if (chapter.entry.background == 0) return nullptr;
  return Find(container::BackgroundChapterName(chapter.entry.background));
}

}  // namespace book
