// Reading chapter bodies: lines, header tags, blocks, the heap, and showing a chapter.
#include <gtest/gtest.h>

#include "tests/document/document_fixture.h"
#include "tests/support/param_names.h"

namespace viewer::testing {
namespace {

// Kept as a std::string of its own so that the tag letters are joined at run time. In one literal,
// a letter such as the A of AUT or the D of DAT would be read as a further hex digit of the
// escape.
const std::string kTag = "\xF0";

// Opens a book of these chapters and loads `name`.
struct Loaded {
  explicit Loaded(std::vector<book::Chapter> chapters, std::string name = "",
                  platform::MachineSettings settings = {})
      : m(std::move(settings)) {
    book::Book b;
    b.chapters = std::move(chapters);
    file = std::make_unique<TempFile>(BookBytes(b));
    EXPECT_EQ(m.Open(file->Path()), -1);
    if (!name.empty()) {
      EXPECT_TRUE(m.Load(name));
    }
  }
  std::unique_ptr<TempFile> file;
  DocumentModules m;
};

struct TagCase {
  std::string line;
  std::string field;  // which field to look at
  std::string value;
};
// Each row gives one tag line, the field it should fill and the value expected there.
class HeaderTags : public ::testing::TestWithParam<TagCase> {};

std::string FieldOf(DocumentModules& m, const std::string& field) {
  const ChapterDescriptor& c = m.page.Current().chapter;
  if (field == "previous") return std::string(c.previous.View());
  if (field == "next") return std::string(c.next.View());
  if (field == "title") return std::string(c.title.View());
  if (field == "author") return std::string(c.author.View());
  if (field == "date") return std::string(c.date.View());
  if (field == "note") return std::string(c.note.View());
  if (field == "pageLength") return std::to_string(c.pageLength);
  if (field == "buttons") return m.page.Current().window.buttons ? "yes" : "no";
  if (field.rfind("alias", 0) == 0) {
    const std::size_t slot = std::stoul(field.substr(5));
    return std::string(c.aliasName[slot].View()) + "->" + std::string(c.aliasTarget[slot].View());
  }
  return "?";
}

// The tag line comes first and an ordinary line follows it. Finding just "text" in the chain shows
// that the tag used up its line, even when it is unknown (XYZ) or lacks its value (NBL).
TEST_P(HeaderTags, FillTheirFieldAndStoreNoLine) {
  const TagCase& c = GetParam();
  Loaded l({MakeChapter("P", {c.line, "text"})}, "P");
  EXPECT_EQ(FieldOf(l.m, c.field), c.value) << c.line;
  EXPECT_EQ(l.m.Lines(), std::vector<std::string>{"text"});
}

const std::string kPad(20, ' ');
// One blank behind the three letters is dropped if present and a second one is kept. Titles are
// cut at 60 characters, authors at 40 and dates at 10. Chapter names are padded with blanks to 20,
// so "Avant" gets 15 more. AL0 fills slot 10, and an alias without "==" leaves both halves empty.
// The bytes FFh 05h "-" come out as five dashes.
INSTANTIATE_TEST_SUITE_P(
    Tags, HeaderTags,
    ::testing::Values(TagCase{kTag + "TITLe titre", "title", "Le titre"},
                      TagCase{kTag + "TIT Le titre", "title", "Le titre"},
                      TagCase{kTag + "TIT  Le titre", "title", " Le titre"},
                      TagCase{kTag + "TIT " + std::string(70, 'x'), "title", std::string(60, 'x')},
                      TagCase{kTag + "AUT " + std::string(50, 'a'), "author", std::string(40, 'a')},
                      TagCase{kTag + "DAT 22/12/2026xx", "date", "22/12/2026"},
                      TagCase{kTag + "NOT Remarque", "note", "Remarque"},
                      TagCase{kTag + "PDT Avant", "previous", "Avant" + std::string(15, ' ')},
                      TagCase{kTag + "SVT Apres", "next", "Apres" + std::string(15, ' ')},
                      TagCase{kTag + "BRO", "buttons", "yes"},
                      TagCase{kTag + "BRO ignored", "buttons", "yes"},
                      TagCase{kTag + "NBL 120", "pageLength", "120"},
                      TagCase{kTag + "NBL", "pageLength", "0"},
                      TagCase{kTag + "NBL x", "pageLength", "0"},
                      TagCase{kTag + "AL0 Index==Sommaire", "alias10",
                              "Index" + std::string(15, ' ') + "->Sommaire" + std::string(12, ' ')},
                      TagCase{kTag + "AL3 Index", "alias3", "->"},
                      TagCase{kTag + "AL1 A  ==B", "alias1",
                              "A  " + std::string(17, ' ') + "->B" + std::string(19, ' ')},
                      TagCase{kTag + "TIT \xFF\x05-ok", "title", "-----ok"},
                      TagCase{kTag + "XYZ whatever", "title", ""}),
    [](const auto& info) {
      // Several rows test the same field, so the row's index goes into the name as well:
      // GoogleTest refuses two tests of one name.
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, c.field);
    });

TEST(HeaderTags, ALineOfThreeBytesIsText) {
  Loaded l({MakeChapter("P", {kTag + "BR", "text"})}, "P");
  EXPECT_EQ(l.m.Lines(), (std::vector<std::string>{kTag + "BR", "text"}));
  EXPECT_FALSE(l.m.page.Current().window.buttons);
}

TEST(ReadChapterText, AnAttributeByteZeroDoesNotEndTheLine) {
  const std::string line(
      "a\x0D\x00"
      "b",
      4);
  Loaded l({MakeChapter("P", {line})}, "P");
  ASSERT_EQ(l.m.page.Current().view.lineCount, 1u);
  const LineNode* node = l.m.page.Current().view.lines.Head();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(node->Bytes()), 5),
            line + std::string(1, '\0'));
}

TEST(ReadChapterText, TwoHundredTwentyBytesWithoutTerminatorAreOneLine) {
  // The writer never makes such a line: build the body by hand.
  book::Book b;
  b.chapters.push_back(MakeChapter("P", {}));
  std::vector<std::uint8_t> bytes = BookBytes(b);
  const std::size_t body = bytes.size() - 2;  // the end line FEh 00h
  bytes.resize(body);
  for (int i = 0; i < 225; ++i) bytes.push_back(container::Scramble('x'));
  bytes.push_back(container::Scramble(0));
  bytes.push_back(container::Scramble(0xFE));
  bytes.push_back(container::Scramble(0));
  TempFile file(bytes);
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  ASSERT_TRUE(m.Load("P"));
  EXPECT_EQ(m.Lines(), (std::vector<std::string>{std::string(220, 'x'), std::string(5, 'x')}));
  EXPECT_EQ(m.page.Current().view.lines.Head()->size, LineNodeSize(220));
}

TEST(ReadChapterText, ATagOnlyChapterReadsOnIntoTheNextBody) {
  Loaded l({MakeChapter("A", {kTag + "TIT Seul"}), MakeChapter("B", {"de B"})}, "A");
  EXPECT_EQ(l.m.page.Current().chapter.title.View(), "Seul");
  EXPECT_EQ(l.m.Lines(), std::vector<std::string>{"de B"});
}

TEST(ReadChapterText, LinesThatCrossABlockAreReadWhole) {
  std::vector<std::string> lines;
  for (int i = 0; i < 400; ++i) lines.push_back(std::to_string(i) + std::string(150, 'a' + i % 26));
  Loaded l({MakeChapter("P", lines)}, "P");
  EXPECT_EQ(l.m.Lines(), lines);
  EXPECT_EQ(l.m.page.Current().view.lineCount, 400u);
  // The progress count every 100 lines.
  std::vector<std::string> counts;
  for (const auto& call : l.m.display.calls)
    if (call.rfind("count", 0) == 0) counts.push_back(call);
  EXPECT_EQ(counts, (std::vector<std::string>{"count 100", "count 200", "count 300", "count 400"}));
}

TEST(ReadChapterText, TheEndLineIsTheChainsLastNodeSizedForTheTextWidth) {
  Loaded l({MakeChapter("P", {"a", "b"})}, "P");
  const LineNode* tail = l.m.page.Current().view.lines.Tail();
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->Bytes()[0], 0xFE);
  EXPECT_EQ(tail->size, LineNodeSize(78));  // frame columns 1 and 80
  EXPECT_EQ(tail->previous->Text(), "b");
  EXPECT_EQ(l.m.page.Current().view.lineCount, 2u);
}

TEST(ReadChapterText, NodesAreWholeParagraphsTakenFromTheHeap) {
  EXPECT_EQ(LineNodeSize(1), 32);
  EXPECT_EQ(LineNodeSize(12), 48);
  EXPECT_EQ(LineNodeSize(220), 256);
  Loaded l({MakeChapter("P", {"", std::string(11, 'x'), std::string(100, 'y')})});
  const std::size_t before = l.m.machine.Dos().Heap().Used();
  ASSERT_TRUE(l.m.Load("P"));
  EXPECT_EQ(l.m.machine.Dos().Heap().Used() - before,
            std::size_t{LineNodeSize(1)} + LineNodeSize(12) + LineNodeSize(101) + LineNodeSize(78));
  l.m.page.Current().ClearText();
  EXPECT_EQ(l.m.machine.Dos().Heap().Used(), before);
}

TEST(ReadChapterText, TopLineNumberPicksTheTopNode) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 80; ++i) lines.push_back("line " + std::to_string(i));
  Loaded l({MakeChapter("P", lines)});
  l.m.page.Current().view.topLineNumber = 57;
  ASSERT_TRUE(l.m.Load("P"));
  EXPECT_EQ(l.m.page.Current().view.topNode->Text(), "line 57");
  EXPECT_EQ(l.m.page.Current().view.currentNode->Text(), "line 57");
  EXPECT_EQ(l.m.page.Current().view.currentLineNumber, 57u);
  l.m.page.Current().view.topLineNumber = 500;
  ASSERT_TRUE(l.m.Load("P"));
  EXPECT_EQ(l.m.page.Current().view.topNode->Text(), "line 1");
}

TEST(ReadChapterText, AFullHeapGivesTheMessageAndAnEmptyChain) {
  std::vector<std::string> lines(200, std::string(100, 'z'));
  Loaded l({MakeChapter("P", lines)});
  l.m.machine.Dos().Heap().SetLimit(l.m.machine.Dos().Heap().Used() + 50 * 128);
  std::string message;
  platform::HeadlessSession session(l.m.machine, l.m.frontend,
                                    [&](platform::Machine&) { l.m.Load("P"); });
  session.RunUntilWaiting();
  ASSERT_FALSE(session.Finished());
  for (int r = 1; r <= 25; ++r)
    if (l.m.RowText(r).find("Pas assez de m\x82moire !") != std::string::npos) message = "shown";
  l.m.TypeAt(l.m.machine.Now() + platform::Milliseconds(200), 0x0D, 0x1C);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_EQ(message, "shown");
  EXPECT_EQ(l.m.page.Current().view.lines.Head(), nullptr);
  EXPECT_EQ(l.m.page.Current().view.lines.Tail(), nullptr);
  EXPECT_EQ(l.m.page.Current().view.topNode, nullptr);
  EXPECT_EQ(l.m.page.Current().view.lineCount, 0u);
}

TEST(ReadChapterText, AFullHeapTakesBackEveryByteOfTheChainAtTheLineThatDoesNotFit) {
  std::vector<std::string> lines(200, std::string(100, 'z'));  // 128 bytes of heap a line
  Loaded l({MakeChapter("P", lines)});
  platform::Heap& heap = l.m.machine.Dos().Heap();
  const std::size_t before = heap.Used();
  // Room for 50 lines and a little: the 51st does not fit.
  heap.SetLimit(before + 50 * 128 + LineNodeSize(78) - 1);
  platform::HeadlessSession session(l.m.machine, l.m.frontend,
                                    [&](platform::Machine&) { l.m.Load("P"); });
  session.RunUntilWaiting();
  ASSERT_FALSE(session.Finished()) << "the message waits for a key";
  EXPECT_EQ(heap.Used(), before + 50 * 128) << "the lines read so far, until the key";
  l.m.TypeAt(l.m.machine.Now() + platform::Milliseconds(200), 0x0D, 0x1C);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_EQ(heap.Used(), before);
  EXPECT_EQ(l.m.page.Current().view.lines.HostBytes(), 0u) << "no store is left behind";
  // Exactly enough room: every line and the end line.
  std::vector<std::string> fitting(50, std::string(100, 'z'));
  Loaded fit({MakeChapter("P", fitting)});
  platform::Heap& exact = fit.m.machine.Dos().Heap();
  exact.SetLimit(exact.Used() + 50 * 128 + LineNodeSize(78));
  ASSERT_TRUE(fit.m.Load("P"));
  EXPECT_EQ(fit.m.page.Current().view.lineCount, 50u);
  EXPECT_EQ(exact.Available(), 0u);
}

// A run of empty lines is stored in one go: its nodes, their links, the progress count and the
// top line must come out as for lines stored one by one, across host blocks (4 KB for the
// first) and with the heap running out in the middle of the run.
TEST(ReadChapterText, ARunOfEmptyLinesIsStoredLineByLine) {
  std::vector<std::string> lines = {"first"};
  for (int i = 0; i < 250; ++i) lines.emplace_back();
  lines.insert(lines.end(), {"middle", "", "", "", "last"});
  Loaded l({MakeChapter("P", lines)});
  platform::Heap& heap = l.m.machine.Dos().Heap();
  const std::size_t before = heap.Used();
  l.m.page.Current().view.topLineNumber = 150;
  ASSERT_TRUE(l.m.Load("P"));
  EXPECT_EQ(l.m.Lines(), lines);
  EXPECT_EQ(l.m.page.Current().view.lineCount, lines.size());
  EXPECT_EQ(heap.Used() - before, std::size_t{LineNodeSize(6)} + LineNodeSize(7) +
                                      253 * LineNodeSize(1) + LineNodeSize(5) + LineNodeSize(78));
  std::vector<std::string> counts;
  for (const auto& call : l.m.display.calls)
    if (call.rfind("count", 0) == 0) counts.push_back(call);
  EXPECT_EQ(counts, (std::vector<std::string>{"count 100", "count 200"}));
  // Every node: linked both ways, charged and kept as a line of its length.
  std::uint32_t number = 0;
  const LineNode* previous = nullptr;
  const LineNode* topNode = nullptr;
  for (const LineNode* n = l.m.page.Current().view.lines.Head(); n != nullptr; n = n->next) {
    ASSERT_EQ(n->previous, previous);
    if (++number == 150) topNode = n;
    if (n->Bytes()[0] != 0xFE) {
      EXPECT_EQ(n->length, n->Text().size() + 1);
      EXPECT_EQ(n->size, LineNodeSize(n->length));
    }
    previous = n;
  }
  EXPECT_EQ(previous, l.m.page.Current().view.lines.Tail());
  EXPECT_EQ(l.m.page.Current().view.topNode, topNode);
  EXPECT_EQ(l.m.page.Current().view.currentNode, topNode);
  EXPECT_EQ(l.m.page.Current().view.currentLineNumber, 150u);

  // Again, on the host blocks that the first chain gave back.
  ASSERT_TRUE(l.m.Load("P"));
  EXPECT_EQ(l.m.Lines(), lines);

  // Room for the first line and 129 empty ones: the 130th empty line does not fit.
  l.m.page.Current().ClearText();
  heap.SetLimit(before + LineNodeSize(6) + 129 * LineNodeSize(1) + LineNodeSize(1) - 1);
  platform::HeadlessSession session(l.m.machine, l.m.frontend,
                                    [&](platform::Machine&) { l.m.Load("P"); });
  session.RunUntilWaiting();
  ASSERT_FALSE(session.Finished()) << "the message waits for a key";
  EXPECT_EQ(heap.Used(), before + LineNodeSize(6) + 129 * LineNodeSize(1));
  l.m.TypeAt(l.m.machine.Now() + platform::Milliseconds(200), 0x0D, 0x1C);
  session.RunUntilWaiting();
  ASSERT_TRUE(session.Finished());
  EXPECT_EQ(heap.Used(), before);
  EXPECT_EQ(l.m.page.Current().view.lines.Head(), nullptr);
  EXPECT_EQ(l.m.page.Current().view.lineCount, 0u);
}

// A damaged book whose body stops in a run of empty lines, its end line gone: the chain ends
// at the run's last line.
TEST(ReadChapterText, ABodyCutInARunOfEmptyLinesEndsTheChainThere) {
  book::Book b;
  b.chapters.push_back(MakeChapter("P", {"a", "", "", ""}));
  std::vector<std::uint8_t> bytes = BookBytes(b);
  bytes.resize(bytes.size() - 2);  // the end line FEh 00h
  TempFile file(bytes);
  DocumentModules m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  ASSERT_TRUE(m.Load("P"));
  EXPECT_EQ(m.Lines(), (std::vector<std::string>{"a", "", "", ""}));
  ASSERT_NE(m.page.Current().view.lines.Tail(), nullptr);
  EXPECT_EQ(m.page.Current().view.lines.Tail()->next, nullptr);
  EXPECT_EQ(m.page.Current().view.lineCount, 4u);
}

TEST(ReadChapterText, AStoredLineKeepsItsBytesAndATerminatorAndLittleElse) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back(std::string(60 + i % 50, 'a' + i % 26));
  platform::MachineSettings roomy;
  roomy.heapLimit = 4 * 1024 * 1024;
  Loaded l({MakeChapter("P", lines)}, "", roomy);
  std::size_t text = 0;
  for (const auto& line : lines) text += line.size() + 1;
  ASSERT_TRUE(l.m.Load("P"));
  EXPECT_EQ(l.m.Lines(), lines);
  for (const LineNode* n = l.m.page.Current().view.lines.Head(); n->next != nullptr; n = n->next)
    ASSERT_EQ(n->Bytes()[n->length - 1], 0);
  // The host keeps the text and a node header of a few words a line, in blocks of which only
  // the last has room left.
  EXPECT_LE(l.m.page.Current().view.lines.HostBytes(),
            text + 32 * lines.size() + LineStore::kLargestBlock);
}

TEST(LoadChapter, TakesTheWindowFromTheFrameAndEmptiesTheOldTags) {
  book::Chapter a = MakeChapter("A", {kTag + "TIT Ancien", kTag + "AL1 x==y", "a"});
  book::Chapter b = MakeChapter("B", {"b"});
  b.entry.frameTop = 5;
  b.entry.frameBottom = 20;
  b.entry.frameLeft = 10;
  b.entry.frameRight = 70;
  Loaded l({a, b}, "A");
  ASSERT_TRUE(l.m.Load("B"));
  const PageWindowRecord& w = l.m.page.Current().window;
  EXPECT_EQ(w.top, 6);
  EXPECT_EQ(w.bottom, 19);
  EXPECT_EQ(w.left, 11);
  EXPECT_EQ(w.right, 69);
  EXPECT_EQ(w.width, 59);
  EXPECT_EQ(w.height, 14);
  EXPECT_EQ(l.m.document.TextWidth(), 59);
  EXPECT_TRUE(l.m.page.Current().chapter.title.Empty());
  EXPECT_TRUE(l.m.page.Current().chapter.aliasName[1].Empty());
  EXPECT_EQ(l.m.page.Current().view.cursorColumn, 11);
  EXPECT_EQ(l.m.page.Current().view.cursorRow, 6);
}

// The old title is hidden by colour and not by blanks: its letters are still in the cells. Of 9Fh
// the background 1 is put into both halves and the blink bit is dropped, which gives 11h, blue on
// blue.
TEST(LoadChapter, ErasesThePreviousTitleInItsBackgroundColour) {
  book::Chapter a = MakeChapter("A", {kTag + "TIT Ancien", "a"});
  a.entry.titleRow = 1;
  a.entry.titleColumn = 3;
  a.entry.titleAttribute = 0x9F;  // blinking white on blue
  Loaded l({a, MakeChapter("B", {"b"})}, "A");
  ASSERT_TRUE(l.m.Load("B"));
  EXPECT_EQ(l.m.RowText(1).substr(2, 6), "Ancien");
  EXPECT_EQ(l.m.Attr(1, 3), 0x11);
}

TEST(ShowChapter, ShowsTheBackgroundChapterFirst) {
  book::Chapter page = MakeChapter("Page", {"la page"});
  page.entry.background = 1;
  Loaded l({page, MakeChapter("Fond001", {"le fond"})});
  l.m.page.Current().view.topLineNumber = 9;
  const std::optional<LookedUpChapter> found =
      l.m.document.FindChapter("Page", false, l.m.page.Current().chapter);
  ASSERT_TRUE(found);
  const platform::Time start = l.m.machine.Now();
  l.m.document.ShowChapter(l.m.page.Current(), *found);
  EXPECT_EQ(l.m.display.calls, (std::vector<std::string>{"clear 0", "clear 30", "redraw le fond",
                                                         "clear 30", "frame", "redraw la page"}));
  EXPECT_EQ(l.m.page.Current().chapter.name.View(), "Page" + std::string(16, ' '));
  EXPECT_EQ(l.m.page.Current().view.topLineNumber, 9u);
  // Four ticks of background, five after the page: about half a second.
  EXPECT_GE(l.m.machine.Now() - start, platform::Milliseconds(8 * 54));
}

// The background is shown as a page of its own, and the page's load then finds what it left:
// the title it erases is the background's, and a top line past the page's end keeps the
// current line of what was shown last (the background's first line, else the page left).
TEST(ShowChapter, ThePageLoadsAfterTheBackgroundAsAfterAnyChapterShown) {
  struct Case {
    const char* what;
    std::uint8_t background;
    std::uint32_t currentLine;
    std::uint8_t titleCell;  // the attribute of cell (1, 3) once the page is shown
  };
  const Case cases[] = {
      {"with its background", 1, 1, 0x22},
      {"without", 0, 42, 0x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    book::Chapter left = MakeChapter("Avant", {kTag + "TIT Avant", "avant"});
    left.entry.titleRow = 1;
    left.entry.titleColumn = 3;
    left.entry.titleAttribute = 0x1F;
    book::Chapter background = MakeChapter("Fond001", {kTag + "TIT Fond", "le fond"});
    background.entry.titleRow = 1;
    background.entry.titleColumn = 3;
    background.entry.titleAttribute = 0x2F;
    book::Chapter page = MakeChapter("Page", {"un", "deux"});
    page.entry.background = c.background;
    Loaded l({left, background, page}, "Avant");
    PageView& shown = l.m.page.Current();
    shown.view.currentLineNumber = 42;
    shown.view.topLineNumber = 9;
    const std::optional<LookedUpChapter> found =
        l.m.document.FindChapter("Page", false, shown.chapter);
    ASSERT_TRUE(found);
    l.m.document.ShowChapter(shown, *found);
    EXPECT_EQ(shown.chapter.name.View(), "Page" + std::string(16, ' '));
    EXPECT_EQ(shown.view.topLineNumber, 9u);
    EXPECT_EQ(shown.view.currentLineNumber, c.currentLine);
    EXPECT_EQ(l.m.Attr(1, 3), c.titleCell);
  }
}

TEST(ShowChapter, AMissingBackgroundIsSkippedAndAScriptIsNotDrawn) {
  book::Chapter page = MakeChapter("Page", {"CLS 1"}, 'E');
  page.entry.background = 2;
  Loaded l({page});
  const std::optional<LookedUpChapter> found =
      l.m.document.FindChapter("Page", false, l.m.page.Current().chapter);
  ASSERT_TRUE(found);
  l.m.document.ShowChapter(l.m.page.Current(), *found);
  EXPECT_EQ(l.m.display.calls, (std::vector<std::string>{"clear 0", "clear 30"}));
  EXPECT_EQ(l.m.Lines(), std::vector<std::string>{"CLS 1"});
}

TEST(ShowChapter, ANoteKeepsThePageChainBelow) {
  Loaded l({MakeChapter("Page", {"page"}), MakeChapter("Note", {"note"}, 'N')}, "Page");
  LineNode* pageHead = l.m.page.Current().view.lines.Head();
  // The caller moves the page aside, as the main loop does before it opens a note.
  TextViewRecord saved = std::move(l.m.page.Current().view);
  const std::optional<LookedUpChapter> found =
      l.m.document.FindChapter("Note", false, l.m.page.Current().chapter);
  ASSERT_TRUE(found);
  l.m.document.ShowChapter(l.m.page.Current(), *found);
  EXPECT_EQ(l.m.Lines(), std::vector<std::string>{"note"});
  EXPECT_EQ(pageHead->Text(), "page");  // still allocated: the caller saved it
  l.m.page.Current().view.lines.Release();
  l.m.page.Current().view = std::move(saved);
}

}  // namespace
}  // namespace viewer::testing
