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

const std::vector<MessageCase>& Cases() {
  static const std::vector<MessageCase> kCases = {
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
      {"neither start chapter: the book could not start",
       "@chapter A\n|x\n",
       {"t.book: error: no chapter to start on: the viewer opens Introduction, or Sommaire "
        "when there is none; without Sommaire it shows \"Sommaire n'est pas un chapitre "
        "d\xc3\xa9"
        "fini\" and ends. Add a chapter Sommaire, or write \"contents: none\" in @book for a "
        "book that has none on purpose"},
       false},
      {"Introduction without Sommaire",
       "@chapter Introduction\n|x\n",
       {"t.book: error: no chapter Sommaire: the viewer looks it up before it opens "
        "Introduction, shows \"Sommaire n'est pas un chapitre d\xc3\xa9"
        "fini\" and ends. Add a chapter Sommaire, or write \"contents: none\" in @book for a "
        "book that has none on purpose"},
       false},
      {"a chapter that may have been meant as Sommaire is named",
       "@chapter Somaire\n|x\n",
       {"t.book: error: no chapter to start on: the viewer opens Introduction, or Sommaire "
        "when there is none; without Sommaire it shows \"Sommaire n'est pas un chapitre "
        "d\xc3\xa9"
        "fini\" and ends. Add a chapter Sommaire, or write \"contents: none\" in @book for a "
        "book that has none on purpose; the chapter \"Somaire\" comes close: is it meant to be "
        "Sommaire?"},
       false},
      {"a book that says it has no contents", "@book\ncontents: none\n@chapter A\n|x\n", {}, true},
      {"contents belongs to @book and takes none",
       kStart + "contents: none\n|x\n@book\ncontents: no\n",
       {"t.book:2:1: error: contents belongs to @book: it says the book as a whole has no "
        "Sommaire",
        "t.book:5:10: error: contents takes one value, none: a book without a chapter Sommaire "
        "says so with \"contents: none\""},
       false},
      {"contents: none beside a Sommaire",
       "@book\ncontents: none\n" + kStart + "|x\n",
       {"t.book:2:1: warning: contents: none, yet the book has a chapter Sommaire: remove the "
        "line"},
       true},
      // "did you mean": over chapter names and the chapter's alias names, letter case first.
      {"a name that differs in letter case",
       kStart + "|\\(sommaire\\)\n",
       {"t.book:2:2: warning: link names no chapter: sommaire; did you mean \"Sommaire\"? "
        "(names compare with their letter case)"},
       true},
      {"a slip of a letter, and a name too far from any to suggest one",
       kStart + "|\\(Glosaire\\) \\(Perdu\\)\n@chapter Glossaire\n|x\n",
       {"t.book:2:2: warning: link names no chapter: Glosaire; did you mean \"Glossaire\"?",
        "t.book:2:15: warning: link names no chapter: Perdu"},
       true},
      {"an alias name of the chapter is suggested too",
       kStart + "=AL1 Index==Glossaire\n|\\(Indx\\)\n@chapter Glossaire\n|x\n",
       {"t.book:3:2: warning: link names no chapter: Indx; did you mean \"Index\"?"},
       true},
      {"a one-character name is suggested for a slip of case alone",
       kStart + "|\\(g\\) \\(h\\)\n@chapter G\n|x\n",
       {"t.book:2:2: warning: link names no chapter: g; did you mean \"G\"? (names compare with "
        "their letter case)",
        "t.book:2:8: warning: link names no chapter: h"},
       true},
      {"tags and shares get suggestions",
       kStart + "=SVT Glosaire\n|x\n@chapter Glossaire\n|x\n@chapter G\nshares: glossaire\n",
       {"t.book:2:1: warning: \xe2\x89\xa1SVT names no chapter: Glosaire; did you mean "
        "\"Glossaire\"?",
        "t.book:7:9: error: shares names no earlier chapter with its own body: glossaire; did "
        "you mean \"Glossaire\"? (names compare with their letter case)"},
       false},
      {"a link whose text the viewer cuts to a name's 20 characters",
       kStart + "|\\(Un lien dont le texte est long\\)\n",
       {"t.book:2:2: warning: link names no chapter: Un lien dont le text (its text is 30 "
        "characters, of which the viewer looks up the first 20)"},
       true},
      // What the viewer would cut or draw over without a word.
      {"tag values longer than the viewer keeps",
       kStart + "=TIT " + std::string(61, 't') + "\n=AUT " + std::string(40, 'a') +
           "\n=DAT 03/01/2027 10h\n=AL1 " + std::string(21, 'n') + "==Sommaire\n|x\n",
       {"t.book:2:1: warning: \xe2\x89\xa1TIT is 61 characters: the viewer keeps the first 60 "
        "and drops \"t\"",
        "t.book:4:1: warning: \xe2\x89\xa1"
        "DAT is 14 characters: the viewer keeps the first 10 "
        "and drops \" 10h\"",
        "t.book:5:1: warning: \xe2\x89\xa1"
        "AL1 name is 21 characters: the viewer keeps the "
        "first 20 and drops \"n\""},
       true},
      {"the position indicator and the title on the button bar's row, or past column 80",
       "@book\nstatus: 25 70 0x1E\ntitle: 25 75 0x1F\n" + kStart + "=TIT Sommaire\n=BRO\n|x\n",
       {"t.book:4:1: warning: status on row 25, the row of the button bar (\xe2\x89\xa1"
        "BRO): the position indicator is written over the bar",
        "t.book:4:1: warning: status at column 70: the position indicator takes 15 columns, and "
        "past column 80 it goes on at the start of the next row",
        "t.book:4:1: warning: title on row 25, the row of the button bar (\xe2\x89\xa1"
        "BRO): the title is written over the bar",
        "t.book:4:1: warning: title at column 75: the title's 8 characters go past column 80, "
        "on to the next row"},
       true},
      {"the same rows without the button bar, and within the screen, are fine",
       "@book\nstatus: 25 66 0x1E\ntitle: 25 73 0x1F\n" + kStart + "=TIT Sommaire\n|x\n",
       {},
       true},
      {"a frame that reaches the button bar's row",
       kStart + "frame: 2 1 26 80\n=BRO\n|x\n",
       {"t.book:1:1: warning: frame bottom 26 reaches row 25, the row of the button bar "
        "(\xe2\x89\xa1"
        "BRO): the text is drawn over the bar"},
       true},
      {"a text line wider than the viewer lays out",
       kStart + "|\\r{129}-\\t\n|\\r{128}-\\t\n",
       {"t.book:2:1: warning: text line is 133 columns wide once laid out: the viewer shows its "
        "first 132"},
       true},
      // A source in another encoding: where, which bytes, and how to convert it.
      {"Latin-1 text: the first line tells how to convert the file, the next ones only where",
       kStart + "|caf\xe9 cr\xe8me\n|\xe9t\xe9\n",
       {"t.book:2:5: error: not UTF-8: byte offset 22 of the file holds E9 20 63 72 ...; the "
        "source must be UTF-8. If it is Latin-1 text, this converts it: iconv -f LATIN1 -t "
        "UTF-8 -o t.utf8.book t.book (-f CP437 for DOS text)",
        "t.book:3:2: error: not UTF-8: byte offset 31 of the file holds E9 74 E9"},
       false},
      {"code page 437 text, told by its bytes 80h to 9Fh",
       kStart + "|caf\x82 \x85 la\n",
       {"t.book:2:5: error: not UTF-8: byte offset 22 of the file holds 82 20 85 20 ...; the "
        "source must be UTF-8. If it is code page 437 (DOS) text, this converts it: iconv -f "
        "CP437 -t UTF-8 -o t.utf8.book t.book (-f LATIN1 for Latin-1)"},
       false},
      {"an empty source",
       "",
       {"t.book: error: no chapter in the source: a book needs at least one \"@chapter NAME\""},
       false},
      {"a source of comments and blank lines",
       "# rien\n\n   \n",
       {"t.book: error: no chapter in the source: a book needs at least one \"@chapter NAME\""},
       false},
  };
  return kCases;
}

TEST(SourceMessages, EachSourceGetsExactlyItsMessages) {
  for (const MessageCase& c : Cases()) {
    const ParseResult r = ParseSource({{"t.book", c.source}});
    std::vector<std::string> messages;
    for (const Diagnostic& d : r.diagnostics) messages.push_back(d.ToString());
    EXPECT_EQ(messages, c.messages) << c.what;
    EXPECT_EQ(r.Ok(), c.builds) << c.what;
  }
}

TEST(SourceMessages, TagLinesHaveAnAsciiSpelling) {
  const ParseResult ascii = ParseSource({{"t.book", kStart + "=TIT Titre\n=BRO\n|x\n"}});
  const ParseResult sign =
      ParseSource({{"t.book", kStart + kTag + "TIT Titre\n" + kTag + "BRO\n|x\n"}});
  ASSERT_TRUE(ascii.Ok());
  ASSERT_TRUE(ascii.diagnostics.empty());
  ASSERT_EQ(ascii.book.chapters.size(), 1u);
  EXPECT_EQ(ascii.book.chapters[0].lines, (std::vector<std::string>{"\xF0TIT Titre",
                                                                    "\xF0"
                                                                    "BRO",
                                                                    "x"}));
  EXPECT_EQ(ascii.book.chapters[0].lines, sign.book.chapters.at(0).lines);
  // In a text line "=" is an ordinary character.
  const ParseResult text = ParseSource({{"t.book", kStart + "|=TIT\n"}});
  EXPECT_EQ(text.book.chapters.at(0).lines, (std::vector<std::string>{"=TIT"}));
}

}  // namespace
}  // namespace book
