#include "viewer/document/lectmr3.h"

#include <algorithm>
#include <cstring>

#include "format/container.h"
#include "platform/dos/dos.h"

namespace viewer {
namespace {

// Loading shows its progress at every hundredth line.
constexpr std::uint32_t kLineNumberShownEvery = 100;

// Padded to 20 characters with its terminator: how names, previous and next are kept.
ChapterName Padded(std::string_view text) {
  const container::Name name = container::PadName(text);
  return ChapterName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

}  // namespace

LECTMR3::LECTMR3(platform::Pc& machine, ANALLEXI& anallexi, Dialogs& dialogs,
                 SpareLineBlocks& spareBlocks)
    : machine_(machine), anallexi_(anallexi), dialogs_(dialogs), spareBlocks_(spareBlocks) {}

ChapterText LECTMR3::ReadChapterText(std::uint16_t file, std::span<std::uint8_t> buffer,
                                     std::size_t size, const ChapterDescriptor& chapter,
                                     std::uint32_t topLineNumber, std::uint16_t textWidth) {
  ChapterText text;
  text.chapter = chapter;
  textWidth_ = textWidth;
  topLineNumber_ = topLineNumber;
  platform::Dos& dos = machine_.Dos();
  size = std::min(size, buffer.size());
  const auto here = dos.Seek(file, 0, 1);
  std::uint32_t bodyPosition = here.Ok() ? here.value : 0;
  // The chain's store is made when the first line is stored.
  LineStore* store = nullptr;
  auto chainStore = [&]() -> LineStore& {
    if (store == nullptr) store = &text.lines.Store(dos.Heap(), spareBlocks_);
    return *store;
  };
  bool more = true;
  while (more) {
    dos.Seek(file, static_cast<std::int32_t>(bodyPosition), 0);
    const auto got = dos.Read(file, buffer.first(size));
    const std::size_t n = got.Ok() ? got.value : 0;
    if (n == 0) return text;
    const std::uint8_t* const block = buffer.data();
    std::size_t i = 0;
    while (true) {
      // The line's address is worked out once: each is a checked one in a sanitized build.
      const std::uint8_t* const at = block + i;
      // An empty line, a lone terminator, is most lines of a long chapter: a run of them is
      // stored at once, without the search for each one's end and the checks of its first
      // byte.
      if (i < n && *at == container::Scramble(0)) {
        std::size_t run = 1;
        while (i + run < n && at[run] == container::Scramble(0)) ++run;
        if (!StoreEmptyLines(text, chainStore(), run)) return text;
        i += run;
        continue;
      }
      const std::span<const std::uint8_t> rest(at, n - i);
      const container::TakenLine taken = container::FindLineEnd(rest);
      if (!taken.complete) {
        // A line that crosses the block's end is read again from its start with the next
        // block; when this block was already short there is no next one.
        // A block too small for one whole line can never move on.
        if (i == 0 && n == size) return text;
        bodyPosition += static_cast<std::uint32_t>(i);
        if (n < size) more = false;
        break;
      }
      i += taken.length;
      const std::size_t length = taken.length;
      const std::uint8_t first = container::Scramble(*at);
      if (first == container::kTagByte && length > 4) {
        // Unscrambled straight into the line buffer, which ends the line at its first 00h as
        // an assignment would.
        LineBuffer tagLine;
        std::uint8_t* const bytes = reinterpret_cast<std::uint8_t*>(tagLine.data());
        container::Unscramble(std::span<const std::uint8_t>(at, length), bytes);
        if (auto* nul = static_cast<std::uint8_t*>(std::memchr(bytes, 0, length)))
          std::memset(nul, 0, static_cast<std::size_t>(bytes + length - nul));
        ApplyTag(text, tagLine);
        continue;
      }
      const bool endLine = first == container::kEndLineByte;
      if (endLine && text.lineCount == 0) continue;
      if (!StoreLine(text, chainStore(), at, length, endLine)) return text;
      if (endLine) return text;
    }
  }
  return text;
}

bool LECTMR3::StoreLine(ChapterText& text, LineStore& store, const std::uint8_t* line,
                        std::size_t length, bool endLine) {
  // The end line is charged at the width of the text area; its node only has to say FEh.
  // A frame narrower than its edges would give a width past any line: it is kept within the
  // line buffer.
  const std::size_t charged = endLine ? container::EndLineStoredBytes(textWidth_) : length;
  const std::uint16_t nodeSize = LineNodeSize(static_cast<std::uint32_t>(charged));
  // A line cut at 220 bytes has no terminator of its own: it gets one.
  const bool cut = !endLine && length == container::kLineCut;
  const std::size_t kept = endLine ? 2 : length + (cut ? 1 : 0);
  LineNode* node = store.Add(nodeSize, static_cast<std::uint16_t>(kept));
  if (node == nullptr) {
    DropTextForFullHeap(text);
    return false;
  }
  std::uint8_t* bytes = node->Bytes();
  if (endLine) {
    bytes[0] = container::kEndLineByte;
    bytes[1] = 0;
  } else {
    container::Unscramble(std::span<const std::uint8_t>(line, length), bytes);
    if (cut) bytes[length] = 0;
  }
  AppendToChain(text, node, node);
  if (!endLine) CountLines(text, node, 1);
  return true;
}

// The result's fields are read and written once each in the two below: every access through
// it is a checked one in a sanitized build.
void LECTMR3::AppendToChain(ChapterText& text, LineNode* first, LineNode* last) {
  if (text.lines.Empty()) text.topNode = text.currentNode = first;
  text.lines.Append(first, last);
}

void LECTMR3::CountLines(ChapterText& text, LineNode* last, std::uint32_t count) {
  const std::uint32_t reached = text.lineCount + count;
  text.lineCount = reached;
  if (reached % kLineNumberShownEvery == 0) display_->ShowLineNumber(text.chapter, reached);
  if (reached == topLineNumber_) {
    text.topNode = last;
    text.currentNode = last;
    text.currentLineNumber = reached;
  }
}

bool LECTMR3::StoreEmptyLines(ChapterText& text, LineStore& store, std::size_t count) {
  constexpr std::uint16_t kNodeSize = LineNodeSize(1);
  while (count > 0) {
    // The lines up to the next one whose number is shown, or the top one, go in one batch:
    // before them nothing but the chain changes, so only the batch's last line can be either.
    const std::uint32_t lines = text.lineCount;
    const std::uint32_t top = topLineNumber_;
    std::size_t batch =
        std::min<std::size_t>(count, kLineNumberShownEvery - lines % kLineNumberShownEvery);
    if (top > lines) batch = std::min<std::size_t>(batch, top - lines);
    const LineStore::Added added = store.AddEmptyLines(kNodeSize, batch);
    if (added.count > 0) {
      AppendToChain(text, added.first, added.last);
      CountLines(text, added.last, static_cast<std::uint32_t>(added.count));
    }
    if (added.count < batch) {
      DropTextForFullHeap(text);
      return false;
    }
    count -= added.count;
  }
  return true;
}

void LECTMR3::DropTextForFullHeap(ChapterText& text) {
  dialogs_.memvMore.MessageBox('E', "Pas assez de m\x82moire !");
  text.lines.Release();
  text.topNode = text.currentNode = nullptr;
  text.lineCount = 0;
}

void LECTMR3::ApplyTag(ChapterText& text, LineBuffer& line) {
  ANALLEXI::ExpandRuns(line);
  const std::string_view full = line.View();
  if (full.size() < 4) return;  // the expansion may have emptied it
  const container::TagParts parts = container::SplitTagLine(full);
  const std::optional<container::TagMatch> match = container::MatchTag(parts.tag);
  if (!match) return;  // a tag the viewer does not know
  // The rest of the line, as a copy of it in a line buffer would hold it: the line ends at its
  // first 00h and is no longer than a line buffer. Only the page length, whose numbers are
  // parsed in place, needs the copy itself.
  const std::string_view rest = parts.value;
  ChapterDescriptor& chapter = text.chapter;
  const std::string_view kept = rest.substr(0, match->tag->kept);
  switch (match->tag->kind) {
    case container::TagKind::kPrevious:
      chapter.previous = Padded(kept);
      break;
    case container::TagKind::kNext:
      chapter.next = Padded(kept);
      break;
    case container::TagKind::kTitle:
      chapter.title.Assign(kept);
      break;
    case container::TagKind::kAuthor:
      chapter.author.Assign(kept);
      break;
    case container::TagKind::kDate:
      chapter.date.Assign(kept);
      break;
    case container::TagKind::kNote:
      chapter.note.Assign(kept);
      break;
    case container::TagKind::kButtons:
      text.buttons = true;
      break;
    case container::TagKind::kAlias:
      ReadAlias(chapter, static_cast<std::uint8_t>(match->aliasSlot % 10), rest);
      break;
    case container::TagKind::kPageLength: {
      LineBuffer numbers(rest);
      if (anallexi_.ParseNumbers(1, numbers) == 1) chapter.pageLength = anallexi_.ScriptParams[1];
      break;
    }
  }
}

void LECTMR3::ReadAlias(ChapterDescriptor& chapter, std::uint8_t digit, std::string_view rest) {
  const std::size_t slot = digit == 0 ? 10 : digit;
  const std::size_t p = rest.find("==");
  if (p == std::string_view::npos || p >= rest.size()) return;
  chapter.aliasName[slot] = Padded(rest.substr(0, std::min<std::size_t>(p, 20)));
  const std::string_view target = rest.substr(p + 2);
  chapter.aliasTarget[slot] = Padded(target.substr(0, std::min<std::size_t>(target.size(), 20)));
}

}  // namespace viewer
