// What the writer tells an author about a source: each case is a source, every message it
// gets (in order, nothing more) and whether it still builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/book/source.h"

namespace book {
namespace {

// One source with the full list of messages expected for it. The sources are written in UTF-8, as
// an author would save them.
struct MessageCase {
  const char* what;
  std::string source;
  std::vector<std::string> messages;
  // Follows the severity of the messages: a case with an error does not build, while warnings
  // alone do not stop it.
  bool builds;
};

// The chapter the viewer starts on, so that only the case's own messages appear.
const std::string kStart = "@chapter Sommaire\n";
// Three bytes in UTF-8 but the single byte F0h in code page 437, which is how a tag line starts
// once it is parsed.
const std::string kTag = "\xe2\x89\xa1";  // ≡
const std::string kEuro = "\xe2\x82\xac";

// The table is built on the first call and then kept, so the reference stays valid for the rest of
// the run.
const std::vector<MessageCase>& Cases() {
  static const std::vector<MessageCase> cases = {
      {"every character on the line that code page 437 lacks, with its stand-in or none",
       kStart + "|5 " + kEuro + ", \xe2\x80\x9c" + "a\xe2\x80\x9d \xe2\x80\x94 b\n",
       {"t.book:2:4: error: character not in code page 437: '\xe2\x82\xac' (U+20AC); code page "
        "437 has nothing close to it: write another character, or its byte as \\x{..}",
        "t.book:2:7: error: character not in code page 437: '\xe2\x80\x9c' (U+201C); write '\"' "
        "instead",
        "t.book:2:9: error: character not in code page 437: '\xe2\x80\x9d' (U+201D); write '\"' "
        "instead",
        "t.book:2:11: error: character not in code page 437: '\xe2\x80\x94' (U+2014); write '-' "
        "instead"},
       false},
      {"a character that shows nothing is named",
       kStart + "|a\xe2\x80\x89" + "b\n",
       {"t.book:2:3: error: character not in code page 437: a blank of another width (U+2009); "
        "write ' ' instead"},
       false},
      {"a no-break space is code page 437's FFh, which marks a run",
       kStart + "|a\xc2\xa0" + "b\n",
       {"t.book:2:3: error: a no-break space (U+00A0) is byte FFh, which the viewer reads as a "
        "run of characters: write \\r{..} for one; or write ' ' instead"},
       false},
      {"a name without a stand-in",
       "@chapter Prix" + kEuro + "\n|x\n",
       {"t.book:1:14: error: character not in code page 437: '\xe2\x82\xac' (U+20AC); code page "
        "437 has nothing close to it: a name needs another character"},
       false},
      {"a failed line is the chapter's only message: no warning about its lost text follows",
       kStart + "|" + kEuro + "\n",
       {"t.book:2:2: error: character not in code page 437: '\xe2\x82\xac' (U+20AC); code page "
        "437 has nothing close to it: write another character, or its byte as \\x{..}"},
       false},
      {"an unclosed link is an error of its own, and names no chapter",
       kStart + "|voir \\(Perdu\n",
       {"t.book:2:7: error: unclosed link: \\( without \\) on its line"},
       false},
      {"a link that names no chapter is placed at its opening",
       kStart + "|Voir \\(Perdu\\) et \\(Sommaire\\)\n",
       {"t.book:2:7: warning: link names no chapter: Perdu"},
       true},
      {"a tag the viewer does not know",
       kStart + kTag + "TTI Titre\n|x\n",
       {"t.book:2:1: warning: unknown tag \"\xe2\x89\xa1TTI\": the viewer ignores this line (the "
        "tags are \xe2\x89\xa1PDT \xe2\x89\xa1SVT \xe2\x89\xa1TIT \xe2\x89\xa1"
        "AUT "
        "\xe2\x89\xa1"
        "DAT \xe2\x89\xa1NOT \xe2\x89\xa1"
        "BRO \xe2\x89\xa1"
        "AL0-9 "
        "\xe2\x89\xa1NBL)"},
       true},
      {"a tag line too short to be one, in the ASCII spelling",
       kStart + "=TI\n|x\n",
       {"t.book:2:1: error: a header tag is \"\xe2\x89\xa1\" (or \"=\") and three characters, "
        "then its value"},
       false},
      {"a tag without its value",
       kStart + kTag + "TIT\n|x\n",
       {"t.book:2:1: warning: \xe2\x89\xa1TIT without a value: it sets the chapter's title to "
        "nothing"},
       true},
      {"a field set twice in a chapter",
       kStart + "shadow: 1\nshadow: 0\n|x\n",
       {"t.book:3:1: warning: shadow set twice in this chapter (first on line 2): the later "
        "value counts"},
       true},
      {"a field set twice in @book",
       "@book\nframe: 1 1 20 70\nframe: 2 1 24 80\n" + kStart + "|x\n",
       {"t.book:3:1: warning: frame set twice in this @book block (first on line 2): the later "
        "value counts"},
       true},
      {"a tab before a field is shown as \\t, not as an invisible character",
       kStart + "\tshadow: 1\n|x\n",
       {"t.book:2:1: error: a source line starts in its first column: remove the tab before "
        "\"shadow: 1\""},
       false},
      {"a tab inside a field's name",
       kStart + "sha\tdow: 1\n|x\n",
       {"t.book:2:1: error: unknown field \"sha\\tdow\"; did you mean \"shadow\"?"},
       false},
      {"neither start chapter",
       "@chapter A\n|x\n",
       {"t.book: warning: no chapter to start on: the viewer opens Introduction, or Sommaire "
        "when there is none; without Sommaire it shows \"Sommaire n'est pas un chapitre "
        "d\xc3\xa9"
        "fini\" and ends"},
       true},
      {"Introduction without Sommaire",
       "@chapter Introduction\n|x\n",
       {"t.book: warning: no chapter Sommaire: the viewer looks it up before it opens "
        "Introduction, shows \"Sommaire n'est pas un chapitre d\xc3\xa9"
        "fini\" and ends"},
       true},
      {"an empty source",
       "",
       {"t.book: error: no chapter in the source: a book needs at least one \"@chapter NAME\""},
       false},
      {"a source of comments and blank lines",
       "# rien\n\n   \n",
       {"t.book: error: no chapter in the source: a book needs at least one \"@chapter NAME\""},
       false},
  };
  return cases;
}

TEST(SourceMessages, EachSourceGetsExactlyItsMessages) {
  for (const MessageCase& c : Cases()) {
    // The name given with the text is the one that begins each message, so it must match the
    // t.book in the table.
    const ParseResult r = ParseSource({{"t.book", c.source}});
    std::vector<std::string> messages;
    for (const Diagnostic& d : r.diagnostics) messages.push_back(d.ToString());
    // Comparing whole lists also catches a message too many or in the wrong order, which a search
    // for single texts would let through. EXPECT lets the remaining cases run after a mismatch.
    EXPECT_EQ(messages, c.messages) << c.what;
    EXPECT_EQ(r.ok(), c.builds) << c.what;
  }
}

TEST(SourceMessages, TagLinesHaveAnAsciiSpelling) {
  // Covers a tag with a value and one without. The next source differs from this one only in the
  // sign that opens the tag lines.
  const ParseResult ascii = ParseSource({{"t.book", kStart + "=TIT Titre\n=BRO\n|x\n"}});
  const ParseResult sign =
      ParseSource({{"t.book", kStart + kTag + "TIT Titre\n" + kTag + "BRO\n|x\n"}});
  // These have to hold before chapters[0] is used below, since operator[] does not check its
  // range. An empty list of diagnostics also shows that the ASCII spelling earns no warning.
  ASSERT_TRUE(ascii.ok());
  ASSERT_TRUE(ascii.diagnostics.empty());
  ASSERT_EQ(ascii.book.chapters.size(), 1u);
  // Both tag lines keep their place among the chapter's lines, with F0h in front, while the text
  // line loses the bar that marked it in the source.
  EXPECT_EQ(ascii.book.chapters[0].lines, (std::vector<std::string>{"\xF0TIT Titre",
                                                                    "\xF0"
                                                                    "BRO",
                                                                    "x"}));
  EXPECT_EQ(ascii.book.chapters[0].lines, sign.book.chapters.at(0).lines);
  // In a text line "=" is an ordinary character.
  const ParseResult text = ParseSource({{"t.book", kStart + "|=TIT\n"}});
  // The bar has already made this a text line, so the sign stays the byte 3Dh and is not turned
  // into F0h. An author can therefore begin a line of text with it.
  EXPECT_EQ(text.book.chapters.at(0).lines, (std::vector<std::string>{"=TIT"}));
}

}  // namespace
}  // namespace book
