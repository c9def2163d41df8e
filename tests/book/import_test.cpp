// marqelot-book import: what a Markdown fragment becomes in the source, and that the source
// builds (without a message). Each case is the fragment under a heading, and the text lines of that
// heading's chapter after the heading's own line and the blank below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/book/markdown_import.h"
#include "tools/book/source.h"

namespace book {
namespace {

// The text lines of chapter `name` in `source`, without their "|".
std::vector<std::string> TextOf(const std::string& source, const std::string& name) {
  std::vector<std::string> lines;
  bool in = false;
  for (std::size_t at = 0; at < source.size();) {
    const std::size_t eol = source.find('\n', at);
    const std::string line = source.substr(at, eol - at);
    at = eol == std::string::npos ? source.size() : eol + 1;
    if (line.rfind("@chapter ", 0) == 0) {
      in = line == "@chapter " + name;
    } else if (in && line.rfind("|", 0) == 0) {
      lines.push_back(line.substr(1));
    }
  }
  return lines;
}

// The chapter's lines after its heading and the blank line below it.
std::vector<std::string> BodyOf(const std::string& source, const std::string& name) {
  std::vector<std::string> lines = TextOf(source, name);
  lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(2, lines.size()));
  return lines;
}

struct Fragment {
  const char* what;
  std::string markdown;  // under "# T"
  std::vector<std::string> lines;
};

TEST(Import, EachFragmentGivesItsSourceAndTheSourceBuilds) {
  const std::vector<Fragment> cases = {
      {"emphasis, strong text, code and struck text change the colour, and change it back",
       "Un *mot* et **fort** et `code`, ~~barr\xc3\xa9~~.\n",
       {"Un \\a{1A}mot \\a{1E}et \\a{1F}fort \\a{1E}et \\a{17}code\\a{1E}, \\a{18}barr\xc3\xa9"
        "\\a{1E}."}},
      {"a paragraph is laid out in the page's 78 columns; a colour goes on after a line's end",
       std::string(70, 'a') + " *un mot qui passe*\n",
       {std::string(70, 'a') + " \\a{1A}un mot", "\\a{1A}qui passe"}},
      {"a hard line break ends the line", "un\\\ndeux\n", {"un", "deux"}},
      {"a link to a heading leads to its chapter; its text names it when it is the name",
       "[la suite](#b-c) et [B c](#b-c)\n\n# B c\n\nx\n",
       {"\\(la suite\\|B c\\) et \\(B c\\)"}},
      {"anchors are GitHub's: lower case, accented capitals too, punctuation dropped",
       "[un](#%C3%A9tape-2--fin-) [deux](#\xc3\xa9tape-2--fin-)\n\n# \xc3\x89tape 2 : fin !\n\nx\n",
       {"\\(un\\|\xc3\x89tape 2 : fin !\\) \\(deux\\|\xc3\x89tape 2 : fin !\\)"}},
      {"a link out of the document keeps its text and shows its address; a bare one once",
       "[ici](https://example.org) <https://x.org>\n",
       {"ici \\a{17}<https://example.org> \\a{1E}https://x.org"}},
      {"lists keep their markers, numbers and hanging indent; task items their box",
       "1. un\n2. deux trois\n   - [x] fait\n   - [ ] pas fait\n",
       {"1. un", "2. deux trois", "   \xe2\x80\xa2 [x] fait", "   \xe2\x80\xa2 [ ] pas fait"}},
      {"a table that fits is laid out in columns under a rule",
       "| a | bb |\n|---|---|\n| 111 | 2 |\n",
       {"a   \xe2\x94\x82 bb",
        "\\r{3}\xe2\x94\x80\xe2\x94\x80\xe2\x94\xbc\xe2\x94\x80\\r{2}\xe2\x94\x80",
        "111 \xe2\x94\x82 2"}},
      {"a table too wide for the page gives each row as its cells after their headings",
       "| nom | texte |\n|---|---|\n| un | " + std::string(80, 'x') + " |\n",
       // A word longer than the line goes on over the next one.
       {"\\a{1F}nom: \\a{1E}un", "\\a{1F}texte:", "  " + std::string(76, 'x'), "  xxxx"}},
      {"a code block keeps its lines, blanks and backslashes, in the code colour",
       "```\nif (a)  \\\\ b\n\n  fin\n```\n",
       {"  \\a{17}if (a)  \\\\\\\\ b", "  ", "  \\a{17}  fin"}},
      {"a block quote stands behind a bar; a rule is a line of the page's width",
       "> cit\xc3\xa9\n\n---\n",
       {"\xe2\x94\x82 cit\xc3\xa9", "", "\\r{78}\xe2\x94\x80"}},
      {"HTML shows its text: comments and tags dropped, entities and line breaks kept",
       "<!-- a note to self -->\n\n<div align=\"center\">\n  <b>Gras</b> &amp; net\n</div>\n\n"
       "un <kbd>Ctrl</kbd>+<kbd>F</kbd><br>deux <!-- cach\xc3\xa9 -->\n",
       {"  Gras & net", "", "un Ctrl+F", "deux"}},
      {"a footnote reference is a link to the note",
       "Texte[^n].\n\n[^n]: La note.\n",
       {"Texte\\([1]\\|Note 1\\)."}},
      {"backslashes and characters the line would misread are written so that they stay text",
       "a\\\\b \xe2\x97\x84x\xe2\x96\xba\n",
       {"a\\\\b <x>"}},
  };
  for (const Fragment& c : cases) {
    const ImportResult r = ImportMarkdown("# T\n\n" + c.markdown, "t.md");
    EXPECT_EQ(BodyOf(r.source, "T"), c.lines) << c.what << "\n" << r.source;
    const ParseResult parsed = ParseSource({{"t.book", r.source}});
    std::string messages;
    for (const Diagnostic& d : parsed.diagnostics) messages += d.ToString() + "\n";
    EXPECT_TRUE(messages.empty()) << c.what << "\n" << messages << r.source;
  }
}

TEST(Import, TheContentsAreTheDocumentsOwnTableElseItsHeadings) {
  // A list of links to the headings is the table of contents: it becomes Sommaire and is not
  // kept where it stood (so no Introduction is made for it).
  const ImportResult own =
      ImportMarkdown("- [Un](#un)\n  - [Deux](#deux)\n\n# Un\n\nx\n\n## Deux\n\ny\n", "t.md");
  EXPECT_EQ(TextOf(own.source, "Sommaire"),
            (std::vector<std::string>{"\\a{1F}Sommaire", "", "\xe2\x80\xa2 \\(Un\\)",
                                      "  \xe2\x80\xa2 \\(Deux\\)"}));
  EXPECT_EQ(own.source.find("@chapter Introduction"), std::string::npos) << own.source;
  // Without one, every heading, indented by its level; text before the first heading is the
  // chapter Introduction, which the viewer shows first.
  const ImportResult made = ImportMarkdown("Avant.\n\n## Un\n\nx\n\n### Deux\n\ny\n", "t.md");
  EXPECT_EQ(TextOf(made.source, "Sommaire"),
            (std::vector<std::string>{"\\a{1F}Sommaire", "", "\\(Un\\)", "  \\(Deux\\)"}));
  EXPECT_EQ(TextOf(made.source, "Introduction"), (std::vector<std::string>{"Avant."}));
  // Shift+Up and Shift+Down walk the chapters in the document's order.
  EXPECT_NE(made.source.find("@chapter Un\n=TIT Un\n=PDT Sommaire\n=SVT Deux\n"), std::string::npos)
      << made.source;
}

TEST(Import, HeadingsGiveUniqueNamesOfAtMost20Bytes) {
  const ImportResult r = ImportMarkdown(
      "# Sommaire\n\nx\n\n# Notes\n\nx\n\n# Notes\n\nx\n\n# Une tr\xc3\xa8s longue "
      "section du texte\n\nx\n\n# Une tr\xc3\xa8s longue section du livre\n\n[lien](#notes-1)\n",
      "t.md");
  std::vector<std::string> names;
  for (std::size_t at = r.source.find("@chapter "); at != std::string::npos;
       at = r.source.find("@chapter ", at + 1))
    names.push_back(r.source.substr(at + 9, r.source.find('\n', at) - at - 9));
  // "è" is one byte in code page 437: the cut counts it once.
  EXPECT_EQ(names, (std::vector<std::string>{"Sommaire", "Sommaire 2", "Notes", "Notes 2",
                                             "Une tr\xc3\xa8s longue sect",
                                             "Une tr\xc3\xa8s longue se 2"}));
  // The second "Notes" has GitHub's anchor "notes-1".
  EXPECT_EQ(BodyOf(r.source, "Une tr\xc3\xa8s longue se 2"),
            (std::vector<std::string>{"\\(lien\\|Notes 2\\)"}));
  EXPECT_TRUE(ParseSource({{"t.book", r.source}}).Ok());
}

TEST(Import, FootnotesAreNotesNumberedAsTheirReferences) {
  const ImportResult r = ImportMarkdown(
      "# T\n\nUn[^b] deux[^a].\n\n[^a]: Note A.\n\n[^b]: Note B, *longue* de plusieurs mots "
      "qui passent la largeur du cadre de la note.\n",
      "t.md");
  EXPECT_EQ(BodyOf(r.source, "T"),
            (std::vector<std::string>{"Un\\([1]\\|Note 1\\) deux\\([2]\\|Note 2\\)."}));
  EXPECT_EQ(TextOf(r.source, "Note 1"),
            (std::vector<std::string>{
                "Note B, \\a{1A}longue \\a{1E}de plusieurs mots qui passent la largeur du",
                "cadre de la note."}));
  EXPECT_EQ(TextOf(r.source, "Note 2"), (std::vector<std::string>{"Note A."}));
  EXPECT_NE(r.source.find("@chapter Note 1\ntype: N\nframe: 8 10 18 70\n"), std::string::npos);
}

TEST(Import, WhatTheBookCannotShowAsWrittenIsSaid) {
  const ImportResult r = ImportMarkdown(
      "# T\n\nPrix 5 \xe2\x82\xac, \xe2\x80\x9cvu\xe2\x80\x9d, \xe2\x82\xac.\n\n"
      "[perdu](#nulle-part)\n",
      "t.md");
  EXPECT_EQ(BodyOf(r.source, "T"), (std::vector<std::string>{"Prix 5 ?, \"vu\", ?.", "", "perdu"}));
  std::vector<std::string> warnings;
  for (const ImportWarning& w : r.warnings)
    warnings.push_back(std::to_string(w.line) + ": " + w.message);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "3: character not in code page 437: '\xe2\x82\xac' (U+20AC), written as '?' "
                "(here and wherever it comes again)",
                "3: character not in code page 437: '\xe2\x80\x9c' (U+201C), written as '\"' "
                "(here and wherever it comes again)",
                "3: character not in code page 437: '\xe2\x80\x9d' (U+201D), written as '\"' "
                "(here and wherever it comes again)",
                "5: link to \"#nulle-part\": no heading has that anchor; kept as text"}));
}

}  // namespace
}  // namespace book

namespace book {
namespace {

// Whatever the Markdown, the source it gives builds without an error: lines within the
// viewer's 219 bytes, names within 20 and unique, no markup the source would misread. These
// documents and the fuzzer's seeds and findings (fuzz/markdown_corpus).
TEST(Import, AnyMarkdownGivesASourceThatBuilds) {
  const std::string longWord(300, 'w');
  const std::vector<std::string> documents = {
      "",
      "no heading at all",
      "#\n\n# \xe2\x82\xac\xe2\x82\xac\n\n# !!!\n\n# !!!\n",
      "# T\n\n" + longWord + "\n\n[" + longWord + "](#t)\n\n`" + longWord + "`\n",
      "# T\n\n" +
          [] {
            std::string s;
            for (int i = 0; i < 100; ++i) s += i % 2 ? "*a*" : "**b**";
            return s;
          }() +
          "\n",
      "# T\n\n| a | b |\n|---|---|\n| " + longWord + " | x |\n| only one |\n",
      "# T\n\n" + std::string(40, '>') + " deep\n" + std::string(40, '>') + "\n" +
          std::string(40, '>') + "     code\n" + std::string(40, '>') + "\n" +
          std::string(40, '>') + " ---\n\n" + std::string(30, '-') + " x\n",
      "# T\n\n" +
          [] {
            std::string s;
            for (int i = 0; i < 60; ++i)
              s += std::string(static_cast<std::size_t>(2 * i), ' ') + "- a\n";
            return s + std::string(120, ' ') + "  ```\n" + std::string(120, ' ') + "  code\n";
          }(),
      "# [link in a heading](#u)\n\n# U\n\n[x](#link-in-a-heading)\n",
      "# Sommaire\n\n# Introduction\n\nbefore? no\n\n# F1\n\n# G\n",
      "# \xe2\x89\xa1TIT\n\n\xe2\x89\xa1"
      "abc at the start\n\n\xe2\x96\xa0 end sign\n",
      "# T\n\n```\n" + std::string(500, 'c') + "\n\t\x01\x7f tab\n```\n",
      "# T\n\n<div>\n<b>raw</b>\n</div>\n\n[^1] [^missing]\n\n[^1]:\n",
      "# T\n\n1. " + longWord + "\n   - [x] " + longWord + "\n",
      "# T\n\nx\\\n\\\n\\\ny  \nz\n",
  };
  std::vector<std::string> all = documents;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(MARQELOT_SOURCE_DIR) +
                                                               "/fuzz/markdown_corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(all.size(), documents.size()) << "no seeds in fuzz/markdown_corpus";
  for (const std::string& markdown : all) {
    const ImportResult r = ImportMarkdown(markdown, "t.md");
    const ParseResult parsed = ParseSource({{"t.book", r.source}});
    std::string errors;
    for (const Diagnostic& d : parsed.diagnostics)
      if (d.error) errors += d.ToString() + "\n";
    EXPECT_TRUE(errors.empty()) << markdown << "\n" << errors << r.source;
  }
}

}  // namespace
}  // namespace book
