#include "viewer/find/memv_find.h"

#include <algorithm>
#include <span>

#include "format/container.h"
#include "platform/core/host_state.h"
#include "viewer/document/line_markup.h"
#include "viewer/screen/key.h"

namespace viewer {
namespace {

constexpr std::string_view kAskTitle = "Rechercher ?";
constexpr std::uint16_t kFieldWidth = static_cast<std::uint16_t>(kLongestQuery);
constexpr std::uint16_t kFieldRow = 11;
constexpr std::uint16_t kCentre = 40;
constexpr std::string_view kNotInChapter = " introuvable dans ce chapitre";
constexpr std::string_view kNotInBook = " introuvable dans le livre";
// The question under the message box, its two letters where the reader answers.
constexpr std::string_view kBookQuestion = "Chercher dans tout le livre ? [O]/[N]";
constexpr std::uint16_t kQuestionRow = 15;
constexpr std::uint16_t kQuestionColumn = 22;
// In kBookQuestion the O is at offset 31 and the N at 35, which puts them in columns 53 and 57; a
// change of the wording moves both.
constexpr std::uint16_t kYesColumn = kQuestionColumn + 31;
constexpr std::uint16_t kNoColumn = kQuestionColumn + 35;
constexpr std::string_view kProgressTitle = "Recherche dans le livre - Esc pour interrompre";
// The index and the bodies are read in blocks of this size (a DOS read moves at most 64 KB).
constexpr std::size_t kBlockBytes = 60 * 1024;
// Whole entries only, so that no entry is split between two reads.
constexpr std::size_t kIndexBlockEntries = kBlockBytes / container::kEntrySize;
// Every so many chapters the find looks for Esc and moves the progress bar; the window comes
// up once the find has run this many timer ticks (about half a second).
constexpr std::uint32_t kChaptersBetweenChecks = 64;
constexpr std::uint16_t kTicksBeforeProgress = 9;

SearchStyle StyleOf(const container::ChapterEntry& e) {
  return SearchStyle{static_cast<std::uint8_t>(e.linkOpen), static_cast<std::uint8_t>(e.linkClose),
                     e.showLinkMarkers != 0};
}

struct BodyToScan {
  std::uint32_t entry = 0;  // 0-based place in the index
  std::uint32_t position = 0;
  SearchStyle style;
};

}  // namespace

MemvFind::MemvFind(platform::Pc& machine, const MemvPage& page, Screen& screen, Dialogs& dialogs,
                   Ticker& ticker, MemvLists& lists, MemvDocument& document)
    : machine_(machine),
      page_(page),
      screen_(screen),
      dialogs_(dialogs),
      ticker_(ticker),
      lists_(lists),
      document_(document) {
  // The texts looked for in earlier runs, read once. They are not this run's text: nothing is
  // marked and nothing found again until the reader asks.
  if (const auto bytes = machine_.UserState().Load()) history_ = FindHistory::Decode(*bytes);
}

void MemvFind::SaveScreen() {
  dialogs_.memvMore.PushCursor();
  screen_.qvideo.CopyScreen(savedScreen_, 0);
}

void MemvFind::RestoreScreen() {
  screen_.qvideo.CopyScreen(savedScreen_, 1);
  dialogs_.memvMore.PopCursor();
}

void MemvFind::SetText(std::string_view text) {
  text_.Assign(text);
  // Folded from what text_ holds, not from the argument, so that the text shown and the text
  // searched for agree.
  folded_ = FoldText(text_.View());
}

bool MemvFind::AskText() {
  // The box starts on the last text, selected (the last run's, before this run's first), and
  // Up and Down walk the earlier ones.
  FindText edited = text_;
  if (edited.Empty() && !history_.Entries().empty()) edited.Assign(history_.Entries().back());
  const FieldRecall recall{history_.Entries(), true};
  SaveScreen();
  const Key ending =
      dialogs_.inputBox.InputBox(kAskTitle, kFieldWidth, kFieldRow, kCentre, edited, 'a', &recall);
  RestoreScreen();
  if (ending != Key::kEnter || edited.Empty()) return false;
  SetText(edited.View());
  history_.Add(text_.View());
  machine_.UserState().Save(history_.Encode());
  return true;
}

SearchStyle MemvFind::ChapterStyle() const {
  const ChapterDescriptor& c = page_.Current().chapter;
  return SearchStyle{static_cast<std::uint8_t>(c.linkOpen), static_cast<std::uint8_t>(c.linkClose),
                     c.showLinkMarkers != 0};
}

std::vector<int> MemvFind::MatchColumns(const LineNode& node) const {
  std::vector<int> columns;
  if (folded_.empty()) return columns;
  const SearchStyle style = ChapterStyle();
  const int length = static_cast<int>(folded_.size());
  for (int at = FindInLine(LineBytes(node), style, folded_, 1); at != 0;
       at = FindInLine(LineBytes(node), style, folded_, at + length)) {
    columns.push_back(at);
  }
  return columns;
}

ChapterMatch MemvFind::FindBeforeInChapter(std::uint32_t line, int column) const {
  const TextViewRecord& view = page_.Current().view;
  ChapterMatch last;
  if (folded_.empty()) return last;
  std::uint32_t number = 1;
  for (LineNode* node = view.lines.Head();
       node != nullptr && node != view.lines.Tail() && number <= line;
       node = node->next, ++number) {
    for (const int at : MatchColumns(*node)) {
      if (number == line && at >= column) break;
      last = ChapterMatch{true, node, number, at};
    }
  }
  return last;
}

ChapterMatch MemvFind::FindInChapter(std::uint32_t line, int column) const {
  const TextViewRecord& view = page_.Current().view;
  const SearchStyle style = ChapterStyle();
  if (folded_.empty()) return {};
  std::uint32_t number = 1;
  LineNode* node = view.lines.Head();
  for (; node != nullptr && node != view.lines.Tail() && number < line; node = node->next) ++number;
  for (; node != nullptr && node != view.lines.Tail(); node = node->next, ++number, column = 1) {
    const int at = FindInLine(LineBytes(*node), style, folded_, column);
    if (at != 0) return ChapterMatch{true, node, number, at};
  }
  return {};
}

FixedString<76> MemvFind::MessageText(std::string_view behind) const {
  std::string text(text_.View());
  text += behind;
  // Of the 73 bytes kNotInChapter takes 29, leaving 44 for the text; with a longer one the message
  // loses its end.
  return FixedString<76>(std::string_view(text).substr(0, 73));
}

bool MemvFind::ReportNotInChapter(bool offerBook) {
  SaveScreen();
  bool yes = false;
  if (!offerBook) {
    dialogs_.memvMore.MessageBox('E', MessageText(kNotInChapter).View());
  } else {
    dialogs_.memvMore.MessageBox('H', MessageText(kNotInChapter).View());
    screen_.grafik.DrawBox(kQuestionRow - 1, kQuestionColumn - 2, 3,
                           static_cast<std::uint16_t>(kBookQuestion.size() + 4), 0x7F, 0x70, 0x70,
                           1, 1);
    screen_.grafik.WriteAt(kBookQuestion, kQuestionRow, kQuestionColumn, 0x70);
    screen_.grafik.WriteAt("N", kQuestionRow, kNoColumn, 0x7F);
    dialogs_.fonction.FlushKeyboard();
    const char answer = dialogs_.fonction.AskChoice(kQuestionRow, kYesColumn, kQuestionRow,
                                                    kNoColumn, 0x7F, 0x70, 'O', 'N');
    yes = Fonction::UpperCase(answer) == 'O';
  }
  RestoreScreen();
  return yes;
}

bool MemvFind::EscPressed() {
  bool esc = false;
  while (dialogs_.fonction.KeyAvailable()) {
    if (screen_.qvideo.ReadKeyCode() == Key::kEsc) esc = true;
  }
  return esc;
}

BookMatches MemvFind::FindInBook() {
  BookMatches matches;
  const OpenBook& book = document_.Book();
  if (!book.file || folded_.empty()) return matches;
  platform::Dos& dos = machine_.Dos();
  const std::uint16_t file = *book.file;
  const std::uint32_t count = book.EntryCount();
  std::vector<std::uint8_t> block(kBlockBytes);

  // The text and note chapters of the index, with where their bodies start.
  std::vector<BodyToScan> bodies;
  std::vector<container::Name> names;
  names.reserve(count);
  dos.Seek(file, static_cast<std::int32_t>(book.indexStart), 0);
  for (std::uint32_t first = 0; first < count; first += kIndexBlockEntries) {
    const std::size_t entries = std::min<std::size_t>(kIndexBlockEntries, count - first);
    const auto got = dos.Read(file, std::span(block.data(), entries * container::kEntrySize));
    const std::size_t read = got.Ok() ? got.value / container::kEntrySize : 0;
    for (std::size_t k = 0; k < read; ++k) {
      const container::ChapterEntry e =
          container::DecodeEntry(std::span<const std::uint8_t, container::kEntrySize>(
              block.data() + k * container::kEntrySize, container::kEntrySize));
      names.push_back(e.name);
      if (const ChapterType type = container::ChapterTypeOf(e.type);
          type == ChapterType::kText || type == ChapterType::kNote) {
        bodies.push_back(BodyToScan{static_cast<std::uint32_t>(first + k),
                                    book.origin + e.bodyPosition, StyleOf(e)});
      }
    }
    if (read < entries) break;
  }
  // Bodies are read in the order they stand in the file, so that one block serves the
  // bodies that follow one another there.
  std::stable_sort(bodies.begin(), bodies.end(), [](const BodyToScan& a, const BodyToScan& b) {
    return a.position < b.position;
  });

  SaveScreen();
  const std::uint16_t start = ticker_.TickCount;
  bool progressShown = false;
  // For each entry of the index, its body when that shows the text.
  std::vector<const BodyToScan*> found(names.size(), nullptr);
  const BodyQuery query = MakeBodyQuery(folded_);
  std::uint32_t blockStart = 0;
  std::size_t blockLength = 0;
  auto load = [&](std::uint32_t at) {
    dos.Seek(file, static_cast<std::int32_t>(at), 0);
    const auto got = dos.Read(file, std::span(block.data(), block.size()));
    blockStart = at;
    blockLength = got.Ok() ? got.value : 0;
  };
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    if (b % kChaptersBetweenChecks == 0 && b > 0) {
      if (EscPressed()) {
        matches.stopped = true;
        break;
      }
      const std::uint16_t elapsed = static_cast<std::uint16_t>(ticker_.TickCount - start);
      if (!progressShown && elapsed >= kTicksBeforeProgress) {
        dialogs_.memvMore.OpenProgressWindow(kProgressTitle);
        progressShown = true;
      }
      if (progressShown) {
        dialogs_.memvMore.UpdateProgress(static_cast<std::uint32_t>(b),
                                         static_cast<std::uint32_t>(bodies.size()));
      }
    }
    const BodyToScan& body = bodies[b];
    std::uint32_t at = body.position;
    std::uint32_t lines = 0;
    for (;;) {
      const bool inBlock = at >= blockStart && at < blockStart + blockLength;
      // A line may cross the block's end: a body is taken from a block only while a whole
      // line fits in what is left of it, or the block is the file's last.
      if (!inBlock ||
          (blockStart + blockLength - at <= container::kLineCut && blockLength == block.size())) {
        load(at);
      }
      if (blockLength == 0 || at < blockStart) break;
      const std::size_t offset = at - blockStart;
      const BodyScan scan = ScanScrambledBody(
          std::span<const std::uint8_t>(block.data() + offset, blockLength - offset), body.style,
          query, lines);
      matches.bytesScanned += scan.used;
      if (scan.complete) {
        if (scan.found) found[body.entry] = &body;
        break;
      }
      // The body goes on past this block; a short block was the file's end.
      if (blockLength < block.size()) break;
      if (scan.used == 0 && offset == 0) break;
      at += static_cast<std::uint32_t>(scan.used);
      lines = scan.lines;
      load(at);
    }
  }
  RestoreScreen();
  if (matches.stopped) return matches;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (const BodyToScan* body = found[i]) {
      const std::string_view name(reinterpret_cast<const char*>(names[i].data()), names[i].size());
      matches.chapters.push_back(FoundChapter{ChapterName(name), body->position, body->style});
    }
  }
  return matches;
}

std::optional<FoundChoice> MemvFind::ChooseFound(const BookMatches& matches) {
  const OpenBook& book = document_.Book();
  if (matches.chapters.empty() || !book.file) {
    SaveScreen();
    dialogs_.memvMore.MessageBox('E', MessageText(kNotInBook).View());
    RestoreScreen();
    return std::nullopt;
  }
  const BodyQuery query = MakeBodyQuery(folded_);
  BookResults rows(machine_.Dos(), *book.file, matches.chapters, query);
  std::uint32_t chosen = 0;
  if (!lists_.FoundList(rows, chosen)) return std::nullopt;
  return FoundChoice{matches.chapters[chosen - 1].name, rows.Tally(chosen).firstLine};
}

}  // namespace viewer
