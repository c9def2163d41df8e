#include "viewer/document/memv_document.h"

#include <array>
#include <string>
#include <utility>

#include "platform/dos/dos.h"

namespace viewer {
namespace {

// The program file's bytes through DOS, for the rule that finds the document.
class DosFileSource : public container::ByteSource {
 public:
  DosFileSource(platform::Dos& dos, std::uint16_t handle) : dos_(dos), handle_(handle) {}
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) override {
    if (position > 0xFFFFFFFFu) return 0;
    if (!dos_.Seek(handle_, static_cast<std::int32_t>(position), 0).Ok()) return 0;
    std::size_t total = 0;
    while (total < buffer.size()) {
      const auto got = dos_.Read(
          handle_, buffer.subspan(total, std::min<std::size_t>(buffer.size() - total, 0xFFFF)));
      if (!got.Ok() || got.value == 0) break;
      total += got.value;
    }
    return total;
  }

 private:
  platform::Dos& dos_;
  std::uint16_t handle_;
};

std::string_view AsText(const container::Name& name) {
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

container::Name KeyOf(const ChapterName& name) {
  container::Name key{};
  std::copy_n(name.data(), key.size(), key.begin());
  return key;
}

// One entry field into the descriptor's form of it. A boolean is the stored low byte; a byte
// kept in a 16-bit field keeps 0 in its high byte.
void Keep(ChapterName& kept, const container::Name& stored) {
  kept.Assign(AsText(stored));
}
void Keep(bool& kept, std::uint16_t stored) {
  kept = (stored & 0xFF) != 0;
}
void Keep(ChapterType& kept, std::uint8_t stored) {
  kept = container::ChapterTypeOf(stored);
}
template <typename Kept, typename Stored>
void Keep(Kept& kept, Stored stored) {
  static_assert(sizeof(Kept) >= sizeof(Stored), "a descriptor field narrower than the entry's");
  kept = stored;
}

void FillEntryFields(ChapterDescriptor& d, const container::ChapterEntry& e) {
#define MARQELOT_KEEP(member, ...) Keep(d.member, e.member);
#define MARQELOT_PASSED_APART(...)
  MARQELOT_CHAPTER_ENTRY(MARQELOT_KEEP, MARQELOT_PASSED_APART)
#undef MARQELOT_KEEP
#undef MARQELOT_PASSED_APART
}

}  // namespace

MemvDocument::MemvDocument(platform::Pc& machine, Screen& screen, Dialogs& dialogs, Error& error,
                           LECTMR3& lectmr3)
    : machine_(machine), screen_(screen), dialogs_(dialogs), error_(error), lectmr3_(lectmr3) {}

void MemvDocument::SetProgramFile(std::string path) {
  programFileName_.Assign(std::string_view(path).substr(0, 64));
  programFilePath_ = std::move(path);
}

void MemvDocument::OpenDocument(std::string_view name) {
  platform::Dos& dos = machine_.Dos();
  const auto opened = dos.Open(name, 0);
  if (!opened.Ok()) FatalError(102);  // nothing could be read: no signature
  book_.file = opened.value;
  DosFileSource file(dos, opened.value);
  const container::DocumentPlace place = container::FindDocument(file);
  const std::uint32_t start = place.origin + place.start;
  std::array<std::uint8_t, container::kHeaderSize> header{};
  file.ReadAt(start, header);
  header[container::kSignatureSize - 1] = 0;
  workText_.Assign(std::string_view(reinterpret_cast<const char*>(header.data()),
                                    container::kSignatureSize - 1));
  const container::DocumentHeader decoded = container::DecodeHeader(header);
  book_.origin = place.origin;
  book_.indexEnd = place.origin + decoded.indexEnd;
  book_.indexStart = start + static_cast<std::uint32_t>(container::kHeaderSize);
  if (!container::SignatureMatches(std::span(header).first<container::kSignatureSize>()))
    FatalError(102);
}

MemvDocument::EntryRead MemvDocument::ReadChapterEntry() {
  ++entriesRead_;
  std::array<std::uint8_t, container::kEntrySize> bytes{};
  std::size_t got = 0;
  if (book_.file) {
    const auto read = machine_.Dos().Read(*book_.file, bytes);
    got = read.Ok() ? read.value : 0;
  }
  EntryRead read{container::Name{}, container::DecodeEntry(bytes)};
  // A name that could not be read whole counts as empty: it sorts before every key.
  if (got >= container::kNameSize) read.name = read.entry.name;
  return read;
}

std::optional<LookedUpChapter> MemvDocument::FindChapter(std::string_view name, bool showError,
                                                         const ChapterDescriptor& onScreen) {
  container::Name key = container::PadName(name);
  for (std::size_t i = 1; i <= 10; ++i) {
    if (onScreen.aliasName[i] == AsText(key)) {
      key = KeyOf(onScreen.aliasTarget[i]);
      break;
    }
  }
  const std::uint32_t size = book_.indexEnd - book_.indexStart;
  const std::uint32_t count = size / container::kEntrySize;
  platform::Dos& dos = machine_.Dos();
  // The search ends on the entry it compared last: the one found, when it found one.
  container::ChapterEntry last{};
  bool found = false;
  if (size >= container::kEntrySize && book_.file) {
    const std::uint16_t file = *book_.file;
    const container::SearchResult result = container::SearchIndex(count, key, [&](std::uint32_t k) {
      const std::uint32_t at =
          book_.indexStart + (k - 1) * static_cast<std::uint32_t>(container::kEntrySize);
      if (!dos.Seek(file, static_cast<std::int32_t>(at), 0).Ok()) {
        ++entriesRead_;
        return container::Name{};
      }
      const EntryRead read = ReadChapterEntry();
      last = read.entry;
      return read.name;
    });
    found = result.found;
  }
  if (found) {
    LookedUpChapter chapter;
    FillEntryFields(chapter.entry, last);
    chapter.position = book_.origin + last.bodyPosition;
    return chapter;
  }
  workText_.Clear();
  if (showError) ShowUnknownChapter(key);
  return std::nullopt;
}

void MemvDocument::ShowUnknownChapter(const container::Name& key) {
  dialogs_.memvMore.PushCursor();
  ScreenImage saved{};
  screen_.qvideo.CopyScreen(saved, 0);
  workText_.Assign(AsText(key));
  workText_.Append(
      " n'est pas un chapitre d\x82"
      "fini");
  dialogs_.memvMore.MessageBox('E', workText_.View());
  screen_.qvideo.CopyScreen(saved, 1);
  dialogs_.memvMore.PopCursor();
}

void MemvDocument::ShowChapter(PageView& page, const LookedUpChapter& chapter) {
  display_->ClearVirtualScreen(static_cast<std::uint8_t>(page.chapter.textAttribute));
  // The chapter on screen goes. A note opens over its page: the caller has moved the page's
  // chapter aside before.
  page.ClearText();
  if (chapter.entry.background > 0) {
    const std::string name = container::BackgroundChapterName(chapter.entry.background);
    if (const std::optional<LookedUpChapter> found = FindChapter(name, false, page.chapter)) {
      ShowBackground(page, *found);
    }
  }
  LoadChapter(page, chapter);
  if (page.chapter.type != ChapterType::kScript) {
    display_->DrawPageFrame(page);
    display_->RedrawPage(page);
  }
  dialogs_.fonction.Delay(5);
}

void MemvDocument::ShowBackground(PageView& page, const LookedUpChapter& background) {
  // A page of its own for a moment, opened at its start; its lines go before the page's are
  // read.
  PageView shown{TextViewRecord{}, page.window, page.chapter};
  shown.view.currentLineNumber = page.view.currentLineNumber;
  shown.ClearText();
  LoadChapter(shown, background);
  display_->RedrawPage(shown);
  if (shown.window.buttons) display_->DrawButtonBar(shown);
  dialogs_.fonction.Delay(4);
  // What the page's load finds of it: its title, which the load erases as the last one on
  // screen, and its current line, which stands when the page's top line is past its end.
  page.chapter = shown.chapter;
  page.view.currentLineNumber = shown.view.currentLineNumber;
}

void MemvDocument::LoadChapter(PageView& page, const LookedUpChapter& chapter) {
  platform::Dos& dos = machine_.Dos();
  if (book_.file) dos.Seek(*book_.file, static_cast<std::int32_t>(chapter.position), 0);
  ChapterDescriptor& current = page.chapter;
  if (display_->DisplayAllowed() && current.titleRow > 0) {
    // The old title in its own background colour on both halves: erased, whatever it was.
    std::uint8_t a = static_cast<std::uint8_t>(current.titleAttribute) & 0x7F;
    a = static_cast<std::uint8_t>((a / 16) * 17);
    screen_.grafik.WriteAt(current.title.View(), current.titleRow, current.titleColumn, a);
  }
  current = chapter.entry;
  current.previous.Clear();
  current.next.Clear();
  current.title.Clear();
  current.author.Clear();
  current.date.Clear();
  current.note.Clear();
  for (std::size_t i = 1; i <= 10; ++i) {
    current.aliasName[i].Clear();
    current.aliasTarget[i].Clear();
  }
  current.pageLength = 0;
  PageWindowRecord& window = page.window;
  window.buttons = false;
  textWidth_ = static_cast<std::uint16_t>(current.frameRight - current.frameLeft - 1);
  TextViewRecord& view = page.view;
  if (book_.file) {
    ChapterText text = lectmr3_.ReadChapterText(*book_.file, readBuffer_, kChapterReadSize, current,
                                                view.topLineNumber, textWidth_);
    current = text.chapter;
    window.buttons = text.buttons;
    view.lines = std::move(text.lines);
    view.topNode = text.topNode;
    view.currentNode = text.currentNode;
    view.lineCount = text.lineCount;
    if (text.currentLineNumber) view.currentLineNumber = *text.currentLineNumber;
  }
  window.top = static_cast<std::uint16_t>(current.frameTop + 1);
  window.bottom = static_cast<std::uint16_t>(current.frameBottom - 1);
  window.right = static_cast<std::uint16_t>(current.frameRight - 1);
  window.left = static_cast<std::uint16_t>(current.frameLeft + 1);
  window.width = static_cast<std::uint16_t>(window.right - window.left + 1);
  window.height = static_cast<std::uint16_t>(window.bottom - window.top + 1);
  view.cursorColumn = window.left;
  view.cursorRow = window.top;
  screen_.qvideo.SetCursor(window.left, window.top);
  display_->ClearVirtualScreen(static_cast<std::uint8_t>(current.textAttribute));
  if (window.buttons) display_->DrawButtonBar(page);
}

FixedString<129> MemvDocument::ProgramPathFromEnvironment() {
  return FixedString<129>(FullProgramPath().substr(0, 128));
}

std::string MemvDocument::FullProgramPath() {
  platform::Dos& dos = machine_.Dos();
  const std::uint16_t environment = machine_.PeekWord(dos.PspSegment(), 0x2C);
  // The memory control block just below the environment gives its size in paragraphs.
  const std::uint32_t size =
      std::uint32_t{machine_.PeekWord(static_cast<std::uint16_t>(environment - 1), 3)} * 16;
  const auto byteAt = [&](std::uint32_t i) {
    return machine_.PeekByte(static_cast<std::uint16_t>(environment + (i >> 4)),
                             static_cast<std::uint16_t>(i & 15));
  };
  const std::uint32_t limit = size + 2;
  std::uint32_t i = 0;
  while (i + 1 < limit && !(byteAt(i) == 0 && byteAt(i + 1) == 0)) ++i;
  std::string text;
  if (i + 1 >= limit) return text;
  std::uint32_t at = i + 2 + 2;  // past the double NUL and the string count
  // DOS keeps the environment within 32 KB; the path ends there at the latest.
  while (at < 0x8000) {
    const std::uint8_t c = byteAt(at++);
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  return text;
}

void MemvDocument::FatalError(std::uint16_t code) {
  if (code == 100) {
    screen_.grafik.DrawBox(10, 20, 8, 40, 0x7F, 0x70, 0x70, 1, 1);
    screen_.grafik.WriteAt("Version de DOS inf\x82rieure \x85 la 3.00.", 12, 24, 0x70);
    screen_.grafik.WriteAt("Pour faire fonctionner correctement", 13, 24, 0x70);
    screen_.grafik.WriteAt("ce programme avec ce DOS, veuillez", 14, 24, 0x70);
    screen_.grafik.WriteAt("le renommer en MARQELOT.EXE.", 15, 24, 0x70);
  } else if (code == 101) {
    std::string text = " Fichier :";
    text += programFileName_.View();
    text += " Non-Trouv\x82!!!";
    programFileName_.Assign(std::string_view(text).substr(0, 64));
    dialogs_.memvMore.MessageBox('H', programFileName_.View());
  } else if (code == 102) {
    screen_.grafik.DrawBox(6, 8, 9, 64, 0x7F, 0x70, 0x70, 1, 1);
    screen_.grafik.WriteAt(
        "Attention !!!  Ce fichier a \x82t\x82 alt\x82r\x82, il ne peut s'ex\x82"
        "cuter",
        8, 9, 0x70);
    screen_.grafik.WriteAt("correctement.  Une  compression  du  fichier  \x85  l'aide  d'un", 9, 9,
                           0x70);
    screen_.grafik.WriteAt(
        "compacteur  d'ex\x82"
        "cutables  peut en  \x88tre  la cause. Dans tous",
        10, 9, 0x70);
    screen_.grafik.WriteAt("les cas remplacer le pr\x82sent fichier par sa version originale", 11,
                           9, 0x70);
    screen_.grafik.WriteAt("de distribution.", 12, 9, 0x70);
  }
  dialogs_.fonction.WaitKeyOrClick();
  platform::Dos& dos = machine_.Dos();
  if (book_.file) {
    dos.Close(*book_.file);
    book_.file.reset();
  }
  screen_.qvideo.SetCursorShape(6, 7);
  screen_.souris.SetPointerVisible(false);
  screen_.grafik.RestoreVideoMode();
  screen_.qvideo.ClearScreen(0x00);
  error_.RestoreBreakHandlers();
  dialogs_.fonction.FlushKeyboard();
  screen_.qvideo.SetCursor(1, 25);
  dos.Terminate(static_cast<std::uint8_t>(code));
}

}  // namespace viewer
