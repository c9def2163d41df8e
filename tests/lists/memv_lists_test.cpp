// The lists and the box as the page calls them: what each answers, what it leaves in the
// shared state, and how much of the document the keyword index reads.
#include "viewer/lists/memv_lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/document/document_fixture.h"

namespace viewer::testing {
namespace {

constexpr std::uint64_t kRecord = 66;

std::string Numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "C%05d", i);
  return name;
}

book::Book Chapters(int count) {
  book::Book b;
  for (int i = 1; i <= count; ++i) b.chapters.push_back(MakeChapter(Numbered(i), {"x"}));
  return b;
}

// Keys are queued after the list has saved the screen (2000 retraces) and drawn itself, a few
// milliseconds apart: given at once, more than the BIOS buffer's 15 would be lost.
struct Lists : DocumentModules {
  void Key(std::uint8_t character, std::uint8_t scan) {
    TypeAt(machine.Now() + platform::Milliseconds(200 + 5 * ++queued), character, scan);
  }
  void Esc() { Key(0x1B, 0x01); }
  void Enter() { Key(0x0D, 0x1C); }
  void Extended(std::uint8_t scan) { Key(0x00, scan); }
  int queued = 0;
};

// The index is read only where the list shows it: 15 records to open, one per line that
// scrolls in, one for End; never the whole index.
TEST(KeywordListReads, TenThousandChaptersReadOnlyWhatIsShown) {
  TempFile file(BookBytes(Chapters(10000)));
  Lists m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> scans;  // extended keys before Esc
    std::uint64_t records;
  };
  const std::vector<Case> cases = {
      {"open", {}, 15},
      {"PgDn: 14 marker moves, 15 lines scrolled in", {0x51}, 15 + 15},
      {"PgDn twice", {0x51, 0x51}, 15 + 15 + 29},
      {"End", {0x4F}, 15 + 1},
      {"End, then Up", {0x4F, 0x48}, 15 + 1 + 1},
      {"Home", {0x51, 0x47}, 15 + 15 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint8_t scan : c.scans) m.Extended(scan);
    m.Esc();
    const std::uint64_t before = m.lists.DocumentBytesRead();
    const KeywordChoice choice = m.lists.KeywordList();
    EXPECT_FALSE(choice.chosen);
    EXPECT_FALSE(choice.found);
    EXPECT_EQ(m.lists.DocumentBytesRead() - before, c.records * kRecord);
  }
}

TEST(KeywordList, EnterLooksTheNameUpAndStoresWhatItFound) {
  TempFile file(BookBytes(Chapters(40)));
  Lists m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  const std::optional<LookedUpChapter> expected =
      m.document.FindChapter(Numbered(17), false, m.page.Current().chapter);
  ASSERT_TRUE(expected);

  for (int i = 0; i < 16; ++i) m.Extended(0x50);
  m.Enter();
  const KeywordChoice choice = m.lists.KeywordList();
  EXPECT_TRUE(choice.chosen);
  ASSERT_TRUE(choice.found);
  EXPECT_EQ(choice.found->position, expected->position);
  EXPECT_EQ(choice.found->entry.name.View(), std::string("C00017") + std::string(14, ' '));
}

TEST(KeywordList, EnterOnANameTheLookUpCannotFindStillAnswersTrue) {
  TempFile file(BookBytes(Chapters(7)));
  Lists m;
  ASSERT_EQ(m.Open(file.Path()), -1);
  // The chapter on screen sends the name C00002 elsewhere.
  m.page.Current().chapter.aliasName[1].Assign(std::string("C00002") + std::string(14, ' '));
  m.page.Current().chapter.aliasTarget[1].Assign(std::string("Absent") + std::string(14, ' '));
  m.Extended(0x50);
  m.Enter();
  const KeywordChoice choice = m.lists.KeywordList();
  EXPECT_TRUE(choice.chosen);
  EXPECT_FALSE(choice.found);
}

// A history of `count` entries named H1 (the oldest) to H<count>.
History Named(int count) {
  History history;
  for (int i = 1; i <= count; ++i) {
    HistoryEntry entry;
    entry.name.Assign("H" + std::to_string(i));
    history.Push(entry);
  }
  return history;
}

TEST(HistoryList, EnterCutsTheHistoryEscKeepsIt) {
  Lists m;
  History history = Named(3);
  m.Esc();
  EXPECT_FALSE(m.lists.HistoryList(history));
  EXPECT_EQ(history.Depth(), 3);
  m.Extended(0x50);
  m.Enter();
  EXPECT_TRUE(m.lists.HistoryList(history));
  EXPECT_EQ(history.Depth(), 2);
  m.Extended(0x4F);  // End: the last entry
  m.Enter();
  EXPECT_TRUE(m.lists.HistoryList(history));
  EXPECT_EQ(history.Depth(), 2);
}

TEST(HistoryList, AFullHistoryOfFiftyScrolls) {
  Lists m;
  History history = Named(50);
  m.Extended(0x51);
  m.Extended(0x51);
  m.Extended(0x48);
  m.Enter();
  EXPECT_TRUE(m.lists.HistoryList(history));
  EXPECT_EQ(history.Depth(), 49) << "PgDn to 30, PgDn to 50, Up";
}

TEST(ChapterInfo, AnswersWhetherToShowTheNote) {
  struct Case {
    const char* what;
    const char* note;
    std::uint8_t character, scan;
    bool result;
  };
  const std::vector<Case> cases = {
      {"note, o", "Remarque", 'o', 0x18, true},  {"note, O", "Remarque", 'O', 0x18, true},
      {"note, n", "Remarque", 'n', 0x31, false}, {"note, Esc", "Remarque", 0x1B, 0x01, false},
      {"no note, o", "", 'o', 0x18, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lists m;
    m.page.Current().chapter.note.Assign(c.note);
    // Later than the box's own emptying of the keyboard buffer.
    m.TypeAt(m.machine.Now() + platform::Milliseconds(100), c.character, c.scan);
    EXPECT_EQ(m.lists.ChapterInfo(), c.result);
  }
}

}  // namespace
}  // namespace viewer::testing
