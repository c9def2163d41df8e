#include "tools/book/book.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "format/viewer_memory.h"

namespace book {
namespace container = viewer::container;

namespace {

// The bytes of a body: each line and its terminator, then the end line.
std::size_t BodySize(const std::vector<std::string>& lines) {
  std::size_t size = 2;
  for (const std::string& line : lines) size += line.size() + 1;
  return size;
}

void AppendBody(const std::vector<std::string>& lines, Bytes& out) {
  for (const std::string& line : lines) {
    for (char c : line) out.push_back(container::Scramble(static_cast<std::uint8_t>(c)));
    out.push_back(container::Scramble(0));
  }
  out.push_back(container::Scramble(container::kEndLineByte));
  out.push_back(container::Scramble(0));
}

}  // namespace

Bytes EncodeBody(const std::vector<std::string>& lines) {
  Bytes body;
  body.reserve(BodySize(lines));
  AppendBody(lines, body);
  return body;
}

// Tag lines cost nothing here, and other lines are charged with their terminator: "Hello" counts
// as a node for 6 bytes. The end line is charged by the frame's inner width rather than its length
// in the file, so a frame from column 0 to 79 gives width 78.
std::size_t ChapterHeapBytes(const Chapter& chapter) {
  std::size_t bytes = 0;
  for (const std::string& line : chapter.lines) {
    const bool tag = line.size() >= 4 && static_cast<std::uint8_t>(line[0]) == container::kTagByte;
    if (!tag) bytes += container::LineNodeSize(static_cast<std::uint32_t>(line.size() + 1));
  }
  const auto width =
      static_cast<std::uint16_t>(chapter.entry.frameRight - chapter.entry.frameLeft - 1);
  return bytes +
         container::LineNodeSize(static_cast<std::uint32_t>(container::EndLineStoredBytes(width)));
}

std::size_t ViewerHeapLimit() {
  return container::kViewerHeapLimit;
}

Bytes EncodeDocument(const Book& book, std::uint32_t start) {
  Bytes out;
  AppendDocument(book, start, out);
  return out;
}

void AppendDocument(const Book& book, std::uint32_t start, Bytes& out) {
  const std::vector<Chapter>& chapters = book.chapters;
  const auto count = static_cast<std::uint32_t>(chapters.size());
  const std::uint32_t indexStart = start + static_cast<std::uint32_t>(container::kHeaderSize);
  const std::uint32_t indexEnd =
      indexStart + count * static_cast<std::uint32_t>(container::kEntrySize);
  // Every chapter's body position first, so that the index and the bodies can be written
  // straight into `out`, each once. Only the names that a chapter shares the body of are kept
  // by name; the later of two chapters of one name counts, as in a look-up of the index.
  std::set<std::string> shared;
  for (const Chapter& chapter : chapters)
    if (!chapter.sharesBodyOf.empty()) shared.insert(chapter.sharesBodyOf);
  std::map<std::string, std::uint32_t> positions;
  std::vector<std::uint32_t> bodyPositions(chapters.size());
  std::uint32_t next = indexEnd;
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    const Chapter& chapter = chapters[c];
    if (chapter.sharesBodyOf.empty()) {
      bodyPositions[c] = next;
      next += static_cast<std::uint32_t>(BodySize(chapter.lines));
    } else {
      bodyPositions[c] = positions.at(chapter.sharesBodyOf);
    }
    if (!shared.empty()) {
      const std::string name = container::TrimmedName(chapter.entry.name);
      if (shared.count(name) != 0) positions[name] = bodyPositions[c];
    }
  }
  // The index in name order; chapters of one name keep their order.
  std::vector<std::uint32_t> order(chapters.size());
  for (std::uint32_t c = 0; c < count; ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return container::CompareNames(chapters[a].entry.name, chapters[b].entry.name) < 0;
  });
  out.reserve(out.size() + (next - start));
  const auto header = container::EncodeHeader(indexEnd);
  out.insert(out.end(), header.begin(), header.end());
  for (const std::uint32_t c : order) {
    container::ChapterEntry entry = chapters[c].entry;
    entry.bodyPosition = bodyPositions[c];
    const auto bytes = container::EncodeEntry(entry);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  for (const Chapter& chapter : chapters)
    if (chapter.sharesBodyOf.empty()) AppendBody(chapter.lines, out);
}

namespace {

// What one pass over a body found. A cut line sets fault and reading continues; a failure that
// ends the reading replaces that message. Without an end line, framed stays false and end stays 0.
struct BodyRead {
  std::vector<std::string> lines;
  std::uint32_t end = 0;  // position just past the end line
  bool framed = false;    // the end line was found
  bool exactEnd = false;  // the end line is FEh alone, as the writer makes it
  std::string fault;
};

BodyRead ReadBody(std::span<const std::uint8_t> file, std::uint32_t position) {
  BodyRead read;
  std::size_t at = position;
  std::array<std::uint8_t, container::kLineCut + 1> line{};
  while (at < file.size()) {
    const container::TakenLine taken = container::TakeLine(file.subspan(at), line.data());
    if (!taken.complete) {
      read.fault = "the body's last line has no terminator";
      return read;
    }
    at += taken.length;
    const std::size_t n = taken.length;
    // A zero right after an attribute byte is that attribute's value, not the end of the line.
    const bool terminated =
        line[n - 1] == 0 && !(n >= 2 && line[n - 2] == container::kAttributeByte);
    const bool cut = !terminated;
    // A terminated line drops its zero, while a cut line keeps all its bytes and the next pass
    // starts just behind them.
    const std::size_t bytes = cut ? taken.length : taken.length - 1;
    if (cut && read.fault.empty()) read.fault = "a line of 220 bytes without terminator";
    if (line[0] == container::kEndLineByte) {
      read.framed = true;
      read.exactEnd = bytes == 1;
      read.end = static_cast<std::uint32_t>(at);
      return read;
    }
    read.lines.emplace_back(reinterpret_cast<const char*>(line.data()), bytes);
  }
  read.fault = "the body runs to the end of the file without its end line";
  return read;
}

// Same test as in ChapterHeapBytes, so the lines counted in textLines are those charged to the
// heap there. A line under 4 bytes counts as text even if it starts with the tag byte.
bool IsTag(const std::string& line) {
  return line.size() >= 4 && static_cast<std::uint8_t>(line[0]) == container::kTagByte;
}

}  // namespace

namespace {

// The document whose header is at `start` of `file`, its positions counted from the start of
// `file`.
Decoded DecodeAt(std::span<const std::uint8_t> file, std::uint32_t start) {
  Decoded d;
  d.documentStart = start;
  if (std::uint64_t{d.documentStart} + container::kHeaderSize > file.size()) {
    d.problems.push_back(
        "no document behind the program image: the image was changed after the document was "
        "appended, or this is no book");
    return d;
  }
  const auto header =
      container::DecodeHeader(file.subspan(d.documentStart).first<container::kHeaderSize>());
  if (!container::SignatureMatches(header.signature))
    d.problems.push_back(
        "the signature does not match: the image was changed after the "
        "document was appended, or this is no book");
  d.indexStart = d.documentStart + static_cast<std::uint32_t>(container::kHeaderSize);
  d.indexEnd = header.indexEnd;
  if (d.indexEnd < d.indexStart || d.indexEnd > file.size()) {
    d.problems.push_back("the index end " + std::to_string(d.indexEnd) +
                         " lies outside the document");
    return d;
  }
  const std::uint32_t size = d.indexEnd - d.indexStart;
  if (size % container::kEntrySize != 0)
    d.problems.push_back("the index size " + std::to_string(size) +
                         " is not a multiple of 66 bytes");
  const std::uint32_t count = size / static_cast<std::uint32_t>(container::kEntrySize);
  if (count == 0)
    d.problems.push_back("the index holds no chapter: the viewer has nothing to open");
  const std::vector<container::ChapterEntry>& entries = d.index;
  for (std::uint32_t k = 0; k < count; ++k) {
    d.index.push_back(container::DecodeEntry(
        file.subspan(d.indexStart + k * container::kEntrySize).first<container::kEntrySize>()));
    if (k > 0 && container::CompareNames(entries[k - 1].name, entries[k].name) >= 0)
      d.problems.push_back("index entries " + std::to_string(k) + " and " + std::to_string(k + 1) +
                           " (" + container::TrimmedName(entries[k].name) +
                           ") are not in ascending order or repeat a name");
  }
  // Bodies in file order; entries that share a position share a body.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].bodyPosition < entries[b].bodyPosition;
  });
  std::uint32_t expected = d.indexEnd;
  std::map<std::uint32_t, std::string> owners;
  for (std::size_t i : order) {
    const container::ChapterEntry& entry = entries[i];
    const std::string name = container::TrimmedName(entry.name);
    Chapter chapter;
    chapter.entry = entry;
    chapter.entry.bodyPosition = 0;
    std::uint32_t textLines = 0;
    if (auto owner = owners.find(entry.bodyPosition); owner != owners.end()) {
      chapter.sharesBodyOf = owner->second;
      for (std::size_t c = 0; c < d.book.chapters.size(); ++c)
        if (container::TrimmedName(d.book.chapters[c].entry.name) == owner->second)
          textLines = d.textLines[c];
    } else if (entry.bodyPosition < d.indexEnd || entry.bodyPosition >= file.size()) {
      d.problems.push_back("chapter " + name + ": body position " +
                           std::to_string(entry.bodyPosition) + " lies outside the bodies");
    } else {
      const BodyRead body = ReadBody(file, entry.bodyPosition);
      if (!body.fault.empty()) d.problems.push_back("chapter " + name + ": " + body.fault);
      if (body.framed && !body.exactEnd)
        d.problems.push_back("chapter " + name + ": its end line carries more than FEh");
      if (entry.bodyPosition != expected)
        d.problems.push_back("chapter " + name + ": its body does not follow the previous one");
      chapter.lines = body.lines;
      expected = body.end;
      owners[entry.bodyPosition] = name;
      for (const std::string& line : body.lines) textLines += IsTag(line) ? 0 : 1;
    }
    if (entry.type != 'T' && entry.type != 'N' && entry.type != 'E')
      d.problems.push_back("chapter " + name + ": type " + std::to_string(entry.type) +
                           " is none of T, N, E");
    d.book.chapters.push_back(std::move(chapter));
    d.textLines.push_back(textLines);
  }
  if (expected != file.size() && d.problems.empty())
    d.problems.push_back(std::to_string(file.size() - expected) + " bytes follow the last body");
  return d;
}

}  // namespace

Decoded DecodeBook(std::span<const std::uint8_t> file) {
  container::MemorySource source(file);
  const container::DocumentPlace place = container::FindDocument(source);
  if (!place.inSection) return DecodeAt(file, place.start);
  // The section's bytes are the document, its positions counted from their start.
  const std::size_t from = std::min<std::size_t>(place.origin, file.size());
  Decoded d =
      DecodeAt(file.subspan(from, std::min<std::size_t>(place.size, file.size() - from)), 0);
  d.inSection = true;
  d.documentStart = place.origin;
  return d;
}

}  // namespace book
