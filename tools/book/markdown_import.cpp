#include "tools/book/markdown_import.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "codepage/cp437.h"
#include "format/container.h"
#include "format/line_cells.h"
#include "tools/book/characters.h"
#include "tools/book/markdown_layout.h"

namespace book {

namespace {

using namespace markdown;

// ---- The page the text is laid out for ----

// The default frame (rows 2-24, columns 1-80) leaves 78 columns inside it; a note's frame
// (8 10 18 70) leaves 59.
constexpr std::size_t kPageWidth = 78;
constexpr std::size_t kNoteWidth = 59;
// The viewer lays a line out in a row of cells; a code line longer than that goes on below.
constexpr auto kRowCells = static_cast<std::size_t>(viewer::container::kRowCells);
constexpr std::size_t kNameBytes = viewer::container::kNameSize;
constexpr std::size_t kTitleCharacters = 60;

// ---- The parser's tree ----

// The text of HTML as a reader sees it: comments and tags dropped, the common entities as
// their characters; the line ends kept.
std::string TextOfHtml(std::string_view html) {
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},        {"&quot;", "\""},
      {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", "\u00A0"},
  };
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    if (html.substr(i, 4) == "<!--") {
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (html[i] == '<') {
      const std::size_t end = html.find('>', i);
      if (end != std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    if (html[i] == '&') {
      const auto entity =
          std::find_if(std::begin(kEntities), std::end(kEntities),
                       [&](const auto& e) { return html.substr(i).starts_with(e.first); });
      if (entity != std::end(kEntities)) {
        out += entity->second;
        i += entity->first.size();
        continue;
      }
    }
    out += html[i++];
  }
  return out;
}

// Whether inline HTML is a line break: <br>, <br/>, <BR />.
bool IsLineBreakTag(std::string_view html) {
  std::string folded;
  for (char c : html)
    if (c != ' ' && c != '/') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return folded == "<br>";
}

// An address's "%C3%A9" as the bytes it stands for: the parser writes a link's address so.
std::string PercentDecoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string PlainText(cmark_node* node) {
  std::string out;
  cmark_iter* it = cmark_iter_new(node);
  for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
    cmark_node* n = cmark_iter_get_node(it);
    if (ev != CMARK_EVENT_ENTER) continue;
    const cmark_node_type t = cmark_node_get_type(n);
    if (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE) {
      out += cmark_node_get_literal(n);
    } else if (t == CMARK_NODE_HTML_INLINE) {
      out += TextOfHtml(cmark_node_get_literal(n));
    } else if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK) {
      out += ' ';
    }
  }
  cmark_iter_free(it);
  return out;
}

std::string_view TypeName(cmark_node* node) {
  const char* name = cmark_node_get_type_string(node);
  return name ? name : "";
}

// The anchor GitHub gives a heading: lower case, blanks as "-", other punctuation dropped;
// a repeated one gets "-1", "-2".
std::string Slug(std::string_view text) {
  std::string out;
  for (std::string_view rest = text; !rest.empty();) {
    const cp437::Utf8Decoded d = cp437::DecodeUtf8(rest);
    const std::size_t length = d.valid ? static_cast<std::size_t>(d.length) : 1;
    const char32_t c = d.valid ? d.codePoint : 0;
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '-';
    } else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
      cp437::AppendUtf8(out, c + 0x20);  // "É" as "é", as the lower case of Latin-1
    } else if (c >= 0x80) {
      out += rest.substr(0, length);  // other letters stay as they are
    }
    rest.remove_prefix(length);
  }
  return out;
}

struct Heading {
  cmark_node* node = nullptr;
  int level = 1;
  std::string name;         // the chapter's name, UTF-8
  std::string title;        // ≡TIT: the heading's text, UTF-8, in the source's spelling
  std::vector<Cell> cells;  // its text with colours and links
  std::vector<Cell> plain;  // its text alone
};

struct Chapter {
  std::string name;
  std::string title;
  bool note = false;
  std::vector<std::string> lines;  // text lines, without their "|"
};

class Importer {
 public:
  Importer(std::string_view origin, std::vector<ImportWarning>& warnings)
      : origin_(origin), warnings_(warnings), spelling_(warnings) {}

  std::string Run(cmark_node* document, std::size_t& chapters) {
    CollectHeadings(document);
    CollectNotes(document);
    // The chapters in the document's order, which Shift+Up and Shift+Down walk: Introduction
    // for what precedes the first heading, the contents, then one for each heading.
    if (hasIntroduction_) order_.emplace_back(kIntroductionName);
    order_.emplace_back(kContentsName);
    for (const Heading& h : headings_) order_.push_back(h.name);
    out_ = "# Imported from " + std::string(origin_) +
           " by marqelot-book import: the chapters follow its headings.\n"
           "@book\nframe: 2 1 24 80\n";
    // Each chapter is written as soon as it is complete: only one is kept at a time.
    Chapter current{std::string(kIntroductionName), "", false, {}};
    std::size_t next = 0;
    const auto finish = [&] {
      if (next == 0) {
        if (hasIntroduction_) Write(current);
        Write(Contents(contentsList_));
      } else {
        Write(current);
      }
    };
    for (cmark_node* block = cmark_node_first_child(document); block;
         block = cmark_node_next(block)) {
      if (block == contentsList_ || cmark_node_get_type(block) == CMARK_NODE_FOOTNOTE_DEFINITION)
        continue;
      if (next < headings_.size() && headings_[next].node == block) {
        finish();
        const Heading& h = headings_[next++];
        current = {h.name, h.title, false, {}};
        Wrapper wrap(kPageWidth, "", "");
        for (std::string& line : wrap.Lines(Recoloured(WordsOf(h.cells), kHeading)))
          current.lines.push_back(std::move(line));
        continue;
      }
      Block(block, kPageWidth, "", "", current.lines);
    }
    finish();
    for (const Chapter& note : notes_) Write(note);
    chapters = order_.size() + notes_.size();
    return std::move(out_);
  }

 private:
  // ---- Names ----

  // A chapter name from text: its first 20 bytes, without blanks at the ends, made unique.
  std::string UniqueName(const std::vector<Cell>& cells, std::string_view fallback) {
    std::string bytes = Bytes(cells);
    const auto trim = [](std::string& s) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    };
    trim(bytes);
    if (bytes.empty()) bytes = fallback;
    std::string base = bytes.substr(0, kNameBytes);
    trim(base);
    std::string name = base;
    for (int n = 2; !names_.insert(name).second; ++n) {
      const std::string suffix = " " + std::to_string(n);
      std::string cut = base.substr(0, kNameBytes - suffix.size());
      trim(cut);
      name = cut + suffix;
    }
    return cp437::ToUtf8(name);
  }

  // Whether anything but the table of contents and footnotes comes before the first
  // heading: it then goes to the chapter Introduction.
  bool HasPreamble(cmark_node* document) const {
    for (cmark_node* b = cmark_node_first_child(document); b; b = cmark_node_next(b)) {
      const cmark_node_type t = cmark_node_get_type(b);
      if (t == CMARK_NODE_HEADING) return false;
      if (t != CMARK_NODE_FOOTNOTE_DEFINITION && b != contentsList_) return true;
    }
    return false;
  }

  void CollectHeadings(cmark_node* document) {
    // The anchors first, which GitHub gives the headings and the document's links use: the
    // table of contents is found by them, and whether text precedes the first heading then
    // decides whether the name Introduction is taken.
    std::map<std::string, int> slugsSeen;
    for (cmark_node* b = cmark_node_first_child(document); b; b = cmark_node_next(b)) {
      if (cmark_node_get_type(b) != CMARK_NODE_HEADING) continue;
      std::string slug = Slug(PlainText(b));
      const int seen = slugsSeen[slug]++;
      if (seen > 0) slug += "-" + std::to_string(seen);
      chapterOfSlug_.emplace(slug, headings_.size());
      Heading& h = headings_.emplace_back();
      h.node = b;
      h.level = cmark_node_get_heading_level(b);
    }
    contentsList_ = FindContentsList(document);
    hasIntroduction_ = HasPreamble(document);
    names_.insert(std::string(kContentsName));
    if (hasIntroduction_) names_.insert(std::string(kIntroductionName));
    for (Heading& h : headings_) {
      const int line = cmark_node_get_start_line(h.node);
      spelling_.Append(PlainText(h.node), kText, line, false, h.plain);
      h.name = UniqueName(h.plain, "Chapitre");
      for (std::size_t i = 0; i < h.plain.size() && i < kTitleCharacters; ++i)
        h.title += h.plain[i].Markup();
    }
    // Their text last: a link in a heading may lead to any heading.
    for (Heading& h : headings_)
      Inline(h.node, kText, cmark_node_get_start_line(h.node), false, h.cells);
  }

  // Footnote definitions, numbered as their references are (in the order of the first
  // reference to each), which is the order the parser puts them in.
  void CollectNotes(cmark_node* document) {
    for (cmark_node* b = cmark_node_first_child(document); b; b = cmark_node_next(b)) {
      if (cmark_node_get_type(b) != CMARK_NODE_FOOTNOTE_DEFINITION) continue;
      std::vector<Cell> label;
      spelling_.Append("Note " + std::to_string(notes_.size() + 1), kText, 0, false, label);
      Chapter note{UniqueName(label, "Note"), "", true, {}};
      for (cmark_node* c = cmark_node_first_child(b); c; c = cmark_node_next(c))
        Block(c, kNoteWidth, "", "", note.lines);
      if (note.lines.empty()) note.lines.push_back("");
      notes_.push_back(std::move(note));
    }
  }

  // ---- The contents ----

  // The document's own table of contents: the first list whose every item is a link to one of
  // its headings (with lists of the same kind inside).
  cmark_node* FindContentsList(cmark_node* document) {
    for (cmark_node* b = cmark_node_first_child(document); b; b = cmark_node_next(b))
      if (cmark_node_get_type(b) == CMARK_NODE_LIST && IsContentsList(b)) return b;
    return nullptr;
  }
  bool IsContentsList(cmark_node* list) {
    for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item)) {
      cmark_node* para = cmark_node_first_child(item);
      if (!para || cmark_node_get_type(para) != CMARK_NODE_PARAGRAPH) return false;
      cmark_node* link = cmark_node_first_child(para);
      if (!link || cmark_node_get_type(link) != CMARK_NODE_LINK || cmark_node_next(link) ||
          !ChapterOfUrl(cmark_node_get_url(link)))
        return false;
      for (cmark_node* more = cmark_node_next(para); more; more = cmark_node_next(more))
        if (cmark_node_get_type(more) != CMARK_NODE_LIST || !IsContentsList(more)) return false;
    }
    return cmark_node_first_child(list) != nullptr;
  }

  Chapter Contents(cmark_node* contentsList) {
    Chapter c{std::string(kContentsName), std::string(kContentsName), false, {}};
    c.lines.push_back("\\a{" + HexByte(kHeading) + "}" + std::string(kContentsName));
    c.lines.push_back("");
    if (contentsList) {
      Block(contentsList, kPageWidth, "", "", c.lines);
      return c;
    }
    int top = 6;
    for (const Heading& h : headings_) top = std::min(top, h.level);
    for (const Heading& h : headings_) {
      Word link;
      link.cells = h.plain;
      link.linkTarget = Escaped(h.name);
      const std::string indent(static_cast<std::size_t>(2 * (h.level - top)), ' ');
      Wrapper wrap(kPageWidth, indent, indent);
      for (std::string& line : wrap.Lines({link})) c.lines.push_back(line);
    }
    if (headings_.empty()) c.lines.push_back("(Ce document n'a pas de titres.)");
    return c;
  }

  std::optional<std::string> ChapterOfUrl(const char* url) const {
    if (!url || url[0] != '#') return std::nullopt;
    const auto found = chapterOfSlug_.find(PercentDecoded(url + 1));
    if (found == chapterOfSlug_.end()) return std::nullopt;
    return headings_[found->second].name;
  }

  // ---- Inline content ----

  // The cells of `node`'s inline children, colours applied.
  void Inline(cmark_node* node, std::uint8_t attribute, int line, bool inLink,
              std::vector<Cell>& out) {
    for (cmark_node* n = cmark_node_first_child(node); n; n = cmark_node_next(n)) {
      const cmark_node_type t = cmark_node_get_type(n);
      const std::string_view type = TypeName(n);
      const auto colour = [&](std::uint8_t a) { return inLink ? attribute : a; };
      if (t == CMARK_NODE_TEXT) {
        spelling_.Append(cmark_node_get_literal(n), attribute, line, inLink, out);
      } else if (t == CMARK_NODE_HTML_INLINE) {
        // A tag is not shown, but a line break is one.
        if (IsLineBreakTag(cmark_node_get_literal(n))) {
          out.push_back(Cell::Mark(Cell::Kind::kBreak, attribute));
        } else {
          spelling_.Append(TextOfHtml(cmark_node_get_literal(n)), attribute, line, inLink, out);
        }
      } else if (t == CMARK_NODE_CODE) {
        spelling_.Append(cmark_node_get_literal(n), colour(kCode), line, inLink, out);
      } else if (t == CMARK_NODE_SOFTBREAK) {
        out.push_back(Cell::Mark(Cell::Kind::kBlank, attribute));
      } else if (t == CMARK_NODE_LINEBREAK) {
        out.push_back(Cell::Mark(Cell::Kind::kBreak, attribute));
      } else if (t == CMARK_NODE_EMPH) {
        Inline(n, colour(kEmphasis), line, inLink, out);
      } else if (t == CMARK_NODE_STRONG) {
        Inline(n, colour(kStrong), line, inLink, out);
      } else if (type == "strikethrough") {
        Inline(n, colour(kStruck), line, inLink, out);
      } else if (t == CMARK_NODE_IMAGE) {
        spelling_.Append("[image: " + PlainText(n) + "]", attribute, line, inLink, out);
      } else if (t == CMARK_NODE_LINK || t == CMARK_NODE_FOOTNOTE_REFERENCE) {
        // Links are words of their own; the cells between these marks are the link's text.
        out.push_back(Cell::Mark(Cell::Kind::kLinkStart, attribute));
        const std::size_t at = out.size();
        if (t == CMARK_NODE_LINK) {
          Inline(n, attribute, line, true, out);
          if (at == out.size()) spelling_.Append(cmark_node_get_url(n), attribute, line, true, out);
        } else {
          spelling_.Append("[" + std::string(cmark_node_get_literal(n)) + "]", attribute, line,
                           true, out);
        }
        if (t == CMARK_NODE_LINK) ShowAddress(n, attribute, line, out);
        linkTargets_.push_back(Escaped(LinkTarget(n, line)));
        out.push_back(Cell::Mark(Cell::Kind::kLinkEnd, attribute,
                                 static_cast<std::uint32_t>(linkTargets_.size() - 1)));
      } else {
        Inline(n, attribute, line, inLink, out);
      }
    }
  }

  // What a link leads to: a chapter, or (for an address outside the document) nothing, with
  // the address shown after its text.
  std::string LinkTarget(cmark_node* n, int line) {
    if (cmark_node_get_type(n) == CMARK_NODE_FOOTNOTE_REFERENCE) {
      const std::size_t number = std::strtoul(cmark_node_get_literal(n), nullptr, 10);
      if (number >= 1 && number <= notes_.size()) return notes_[number - 1].name;
      return "";
    }
    const char* url = cmark_node_get_url(n);
    if (std::optional<std::string> chapter = ChapterOfUrl(url)) return *chapter;
    if (url && url[0] == '#')
      warnings_.push_back(
          {line, "link to \"" + std::string(url) + "\": no heading has that anchor; kept as text"});
    return "";
  }

  // After the text of a link that leads out of the document: its address, unless the text is
  // the address already (a bare link).
  void ShowAddress(cmark_node* n, std::uint8_t attribute, int line, std::vector<Cell>& out) {
    const std::string url = cmark_node_get_url(n) ? cmark_node_get_url(n) : "";
    if (url.empty() || url[0] == '#' || ChapterOfUrl(url.c_str())) return;
    const std::string text = PlainText(n);
    if (url == text || url == "mailto:" + text || url == "http://" + text) return;
    out.push_back(Cell::Mark(Cell::Kind::kBlank, attribute));
    spelling_.Append("<" + url + ">", kCode, line, false, out);
  }

  // Cells into words: blanks separate them, a link is one word.
  std::vector<Word> WordsOf(const std::vector<Cell>& cells) {
    std::vector<Word> words;
    bool space = false;
    Word current;
    const auto flush = [&] {
      if (!current.cells.empty() || current.lineBreak) words.push_back(std::move(current));
      current = Word{};
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Cell& c = cells[i];
      if (c.Is(Cell::Kind::kBlank)) {
        flush();
        space = true;
      } else if (c.Is(Cell::Kind::kBreak)) {
        flush();
        current.lineBreak = true;
        flush();
        space = false;
      } else if (c.Is(Cell::Kind::kLinkStart)) {
        // The link's text, up to its end mark, which carries the target.
        std::size_t end = i + 1;
        while (end < cells.size() && !cells[end].Is(Cell::Kind::kLinkEnd)) ++end;
        const std::string target = end < cells.size() ? linkTargets_[cells[end].target] : "";
        std::vector<Cell> text(cells.begin() + static_cast<std::ptrdiff_t>(i + 1),
                               cells.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
        if (target.empty()) {
          // Kept as text: its words as they are, then the address.
          for (const Cell& t : text) {
            if (t.Is(Cell::Kind::kBlank)) {
              flush();
              space = true;
              continue;
            }
            if (current.cells.empty()) current.space = space;
            current.cells.push_back(t);
            space = false;
          }
          continue;
        }
        flush();
        current.space = space;
        // Blanks at the ends of a link's text would be part of the name it looks up.
        while (!text.empty() && text.back().Is(Cell::Kind::kBlank)) text.pop_back();
        while (!text.empty() && text.front().Is(Cell::Kind::kBlank)) text.erase(text.begin());
        current.cells = std::move(text);
        current.linkTarget = target;
        flush();
        space = false;
      } else {
        if (current.cells.empty()) current.space = space;
        current.cells.push_back(c);
        space = false;
      }
    }
    flush();
    return words;
  }

  static std::vector<Word> Recoloured(std::vector<Word> words, std::uint8_t attribute) {
    for (Word& w : words)
      if (w.linkTarget.empty())
        for (Cell& c : w.cells) c.attribute = attribute;
    return words;
  }

  // ---- Blocks ----

  void Paragraph(cmark_node* node, std::size_t width, const std::string& first,
                 const std::string& rest, std::uint8_t attribute, std::vector<std::string>& out) {
    std::vector<Cell> cells;
    Inline(node, attribute, cmark_node_get_start_line(node), false, cells);
    Wrapper wrap(width, first, rest);
    for (std::string& line : wrap.Lines(WordsOf(cells))) out.push_back(line);
  }

  // Literal lines (code, HTML), each cut into pieces of what the viewer lays out.
  void Literal(cmark_node* node, const std::string& indent, std::uint8_t attribute,
               std::vector<std::string>& out) {
    LiteralLines(cmark_node_get_literal(node) ? cmark_node_get_literal(node) : "",
                 cmark_node_get_start_line(node), indent, attribute, out);
  }
  void LiteralLines(std::string_view text, int first, const std::string& indent,
                    std::uint8_t attribute, std::vector<std::string>& out) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    int k = 0;
    for (;;) {
      const std::size_t eol = text.find('\n');
      std::vector<Cell> cells;
      spelling_.Append(text.substr(0, eol), attribute, first + k, false, cells);
      // However deep the indent, a line keeps some of its text.
      const std::size_t room = kRowCells - std::min(CellsOf(indent), kRowCells - kLeastText);
      std::size_t at = 0;
      do {
        std::string line = indent;
        std::uint8_t shown = kText;
        for (std::size_t i = at; i < cells.size() && i < at + room; ++i) {
          if (cells[i].attribute != shown) {
            line += "\\a{" + HexByte(cells[i].attribute) + "}";
            shown = cells[i].attribute;
          }
          line += cells[i].Markup();
        }
        out.push_back(line);
        at += room;
      } while (at < cells.size());
      ++k;
      if (eol == std::string_view::npos) break;
      text.remove_prefix(eol + 1);
    }
  }

  void Block(cmark_node* node, std::size_t width, const std::string& first, const std::string& rest,
             std::vector<std::string>& out) {
    // One empty line between blocks, none at a chapter's or an item's start.
    const auto separate = [&] {
      if (!out.empty() && !out.back().empty() && first.empty()) out.push_back("");
    };
    const cmark_node_type t = cmark_node_get_type(node);
    const std::string_view type = TypeName(node);
    const std::string& lead = first.empty() ? rest : first;
    if (t == CMARK_NODE_PARAGRAPH) {
      separate();
      Paragraph(node, width, lead, rest, kText, out);
    } else if (t == CMARK_NODE_HEADING) {
      separate();  // a heading inside a block quote or a note: its text in bold
      Paragraph(node, width, lead, rest, kHeading, out);
    } else if (t == CMARK_NODE_CODE_BLOCK) {
      separate();
      Literal(node, rest + "  ", kCode, out);
    } else if (t == CMARK_NODE_HTML_BLOCK) {
      // Its text without the markup, and without the lines that held only markup.
      std::string text;
      const std::string html = TextOfHtml(cmark_node_get_literal(node));
      for (std::size_t at = 0; at < html.size();) {
        const std::size_t eol = std::min(html.find('\n', at), html.size());
        const std::string_view line = std::string_view(html).substr(at, eol - at);
        if (line.find_first_not_of(" \t") != std::string_view::npos)
          text += std::string(line) + "\n";
        at = eol + 1;
      }
      if (text.empty()) return;
      separate();
      LiteralLines(text, cmark_node_get_start_line(node), rest, kText, out);
    } else if (t == CMARK_NODE_THEMATIC_BREAK) {
      separate();
      const std::size_t length = width - std::min(width - 1, CellsOf(rest));
      out.push_back(rest + "\\r{" + std::to_string(std::min<std::size_t>(length, 255)) + "}\u2500");
    } else if (t == CMARK_NODE_BLOCK_QUOTE) {
      separate();
      // The quote's own lines, each behind the bar, laid out two columns narrower; a quote
      // nested so deep that little room would be left stands at its parent's place.
      const bool room = width >= kLeastText + 2;
      const std::string bar = rest + (room ? "\u2502 " : "");
      std::vector<std::string> quoted;
      for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c))
        Block(c, room ? width - 2 : width, "", "", quoted);
      for (const std::string& line : quoted) out.push_back(bar + line);
    } else if (t == CMARK_NODE_LIST) {
      separate();
      List(node, width, rest, out);
    } else if (type == "table") {
      separate();
      Table(node, width, rest, out);
    } else {
      for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c))
        Block(c, width, first, rest, out);
    }
  }

  void List(cmark_node* list, std::size_t width, const std::string& indent,
            std::vector<std::string>& out) {
    const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
    const bool tight = cmark_node_get_list_tight(list) != 0;
    int number = cmark_node_get_list_start(list);
    for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item)) {
      if (!tight && item != cmark_node_first_child(list)) out.push_back("");
      std::string marker = ordered ? std::to_string(number++) + ". " : "\u2022 ";
      if (TypeName(item) == "tasklist")
        marker += cmark_gfm_extensions_get_tasklist_item_checked(item) ? "[x] " : "[ ] ";
      const std::string hanging = indent + std::string(CellsOf(marker), ' ');
      bool firstBlock = true;
      for (cmark_node* c = cmark_node_first_child(item); c; c = cmark_node_next(c)) {
        if (firstBlock && cmark_node_get_type(c) == CMARK_NODE_PARAGRAPH) {
          Paragraph(c, width, indent + marker, hanging, kText, out);
        } else if (cmark_node_get_type(c) == CMARK_NODE_LIST) {
          List(c, width, hanging, out);
        } else {
          if (firstBlock) out.push_back(indent + marker);
          if (!tight) out.push_back("");
          Block(c, width, "", hanging, out);
        }
        firstBlock = false;
      }
      if (firstBlock) out.push_back(indent + marker);
    }
  }

  // A table: in columns when it fits the page, else each row as "heading: cell" lines.
  void Table(cmark_node* table, std::size_t width, const std::string& indent,
             std::vector<std::string>& out) {
    std::vector<std::vector<std::vector<Word>>> rows;
    for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
      std::vector<std::vector<Word>>& cells = rows.emplace_back();
      for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
        std::vector<Cell> text;
        Inline(cell, kText, cmark_node_get_start_line(cell), false, text);
        cells.push_back(WordsOf(text));
      }
    }
    if (rows.empty()) return;
    const std::size_t columns = rows.front().size();
    const auto widthOf = [](const std::vector<Word>& words) {
      std::size_t w = 0;
      for (const Word& word : words) w += word.Width() + (w > 0 && word.space ? 1 : 0);
      return w;
    };
    std::vector<std::size_t> widths(columns, 0);
    for (const auto& row : rows)
      for (std::size_t c = 0; c < row.size() && c < columns; ++c)
        widths[c] = std::max(widths[c], widthOf(row[c]));
    std::size_t total = CellsOf(indent) + 3 * (columns - 1);
    for (std::size_t w : widths) total += w;
    const std::string separator = " \u2502 ";
    if (total <= width) {
      for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line = indent;
        for (std::size_t c = 0; c < columns; ++c) {
          const std::vector<Word> cell = c < rows[r].size() ? rows[r][c] : std::vector<Word>();
          Wrapper one(kRowCells, "", "");
          std::string text = one.Lines(cell).front();
          line += text + std::string(widths[c] - widthOf(cell), ' ');
          if (c + 1 < columns) line += separator;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
        if (r == 0) {
          std::string rule = indent;
          for (std::size_t c = 0; c < columns; ++c) {
            rule += "\\r{" + std::to_string(std::max<std::size_t>(widths[c], 1)) + "}\u2500";
            if (c + 1 < columns) rule += "\u2500\u253C\u2500";
          }
          out.push_back(rule);
        }
      }
      return;
    }
    // Too wide: a block for each row, its cells after their column's heading.
    for (std::size_t r = 1; r < rows.size(); ++r) {
      if (r > 1) out.push_back("");
      for (std::size_t c = 0; c < rows[r].size() && c < columns; ++c) {
        std::vector<Word> words = Recoloured(rows[0][c], kStrong);
        if (!words.empty()) {
          words.back().cells.push_back(Cell::Character(":", kStrong));
        }
        std::vector<Word> cell = rows[r][c];
        if (!cell.empty()) cell.front().space = true;
        words.insert(words.end(), cell.begin(), cell.end());
        Wrapper wrap(width, indent, indent + "  ");
        for (std::string& line : wrap.Lines(words)) out.push_back(line);
      }
    }
  }

  // ---- The source ----

  // The chapter in the source; a chapter of the document's order is told its neighbours.
  void Write(const Chapter& c) {
    std::string& out = out_;
    out += "\n@chapter " + c.name + "\n";
    if (c.note) out += "type: N\nframe: 8 10 18 70\nshadow: 1\n";
    if (!c.title.empty()) out += "=TIT " + c.title + "\n";
    if (!c.note) {
      const std::size_t at = written_++;
      if (at > 0) out += "=PDT " + Escaped(order_[at - 1]) + "\n";
      if (at + 1 < order_.size()) out += "=SVT " + Escaped(order_[at + 1]) + "\n";
    }
    for (const std::string& line : c.lines) {
      out += '|';
      out += SafeStart(line);
      out += '\n';
    }
  }

  // A name inside markup (a tag line, a link's target): its backslashes doubled.
  static std::string Escaped(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }

  // A text line that the viewer would take for a tag ("≡" first) or for the end of the
  // chapter (FEh, "■", first) starts with a blank instead.
  static std::string SafeStart(const std::string& line) {
    if (line.starts_with("\u2261") || line.starts_with("\u25A0")) return " " + line;
    return line;
  }

  static constexpr std::string_view kContentsName = "Sommaire";
  static constexpr std::string_view kIntroductionName = "Introduction";

  std::string_view origin_;
  std::vector<ImportWarning>& warnings_;
  Spelling spelling_;
  std::vector<Heading> headings_;
  std::vector<Chapter> notes_;
  std::set<std::string> names_;                       // code page 437 bytes
  std::map<std::string, std::size_t> chapterOfSlug_;  // the heading, in headings_
  cmark_node* contentsList_ = nullptr;  // the document's own table of contents, if any
  bool hasIntroduction_ = false;
  std::vector<std::string> order_;  // the names of the chapters, in order
  std::string out_;                 // the source, as it is written
  std::size_t written_ = 0;         // the chapters of order_ written so far
  // The targets of the links met so far, each named by the link's end cell.
  std::vector<std::string> linkTargets_;
};

struct ParserDeleter {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};

}  // namespace

ImportResult ImportMarkdown(std::string_view markdown, std::string_view origin) {
  cmark_gfm_core_extensions_ensure_registered();
  std::unique_ptr<cmark_parser, ParserDeleter> parser(
      cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8));
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
    if (cmark_syntax_extension* e = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), e);
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
  ImportResult result;
  Importer importer(origin, result.warnings);
  result.source = importer.Run(document.get(), result.chapters);
  return result;
}

}  // namespace book
