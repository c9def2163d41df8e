#include "tools/book/export_site.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "codepage/cp437.h"
#include "tools/book/export_screen.h"

namespace book {
namespace container = viewer::container;
namespace {

// The PC's 16 colours as the VGA's DAC gives them by default (00, 55, AA, FF; brown is
// AA5500), the same map as the terminal frontend's.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

std::string Hex2(unsigned v) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", v & 0xFF);
  return text;
}

// Text for HTML from code page 437 bytes: each byte its glyph (00h a blank), escaped.
std::string Html(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == '&') {
      out += "&amp;";
    } else if (b == '<') {
      out += "&lt;";
    } else if (b == '>') {
      out += "&gt;";
    } else if (b == '"') {
      out += "&quot;";
    } else {
      cp437::AppendUtf8(out, cp437::ToUnicode(b));
    }
  }
  return out;
}
std::string Glyph(std::uint8_t b) {
  return Html(std::string(1, static_cast<char>(b)));
}
std::string Utf8(std::string_view cp437) {
  return cp437::ToUtf8(cp437);
}

std::string ChapterLabel(const ExportChapter& c) {
  return c.title.empty() ? c.name : c.title;
}

double Luminance(const char* hex) {
  double rgb[3];
  for (int i = 0; i < 3; ++i) {
    const double v = std::stoi(std::string(hex + 1 + 2 * i, 2), nullptr, 16) / 255.0;
    rgb[i] = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}
// The contrast ratio of an attribute's foreground against its background, 1 to 21.
double Contrast(std::uint8_t attribute) {
  const double a = Luminance(kPalette[attribute & 15]);
  const double b = Luminance(kPalette[(attribute >> 4) & 7]);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string StyleSheet() {
  std::string css =
      "/* The PC's text screen: 80 x 25 cells in a monospace font with the code page's\n"
      "   box-drawing and block glyphs. */\n"
      "/* Rows as tall as the font's box-drawing glyphs (1.16em in DejaVu Sans Mono), so that\n"
      "   frames join up; 80 columns fit the width of a phone. */\n"
      ":root { --lh: 1.125em; }\n"
      "body { margin: 0; background: #000; }\n"
      ".screen { position: relative; width: 80ch; height: calc(var(--lh) * 25); margin: 0 auto;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", \"Noto Sans Mono\", monospace;\n"
      "  font-size: min(16px, calc(100vw / 48.5)); line-height: var(--lh);\n"
      "  font-variant-ligatures: none; }\n"
      ".screen .r { display: block; height: var(--lh); white-space: pre; }\n"
      ".under { position: absolute; inset: 0; }\n"
      ".text { position: absolute; overflow: auto; scrollbar-width: none;\n"
      "  scroll-snap-type: y mandatory; }\n"
      ".text .r { scroll-snap-align: start; width: 132ch; }\n"
      ".text::-webkit-scrollbar { display: none; }\n"
      ".screen a { text-decoration: none; color: inherit; }\n"
      ".screen a:focus { outline: none; }\n"
      ".t { color: transparent; background: transparent; }\n"
      ".bar a { position: absolute; top: calc(var(--lh) * 24); height: var(--lh); }\n"
      ".note { display: none; position: absolute; inset: 0; }\n"
      ".note:target { display: block; }\n"
      ".note > .close { position: absolute; inset: 0; }\n"
      ".sr { position: absolute; width: 1px; height: 1px; overflow: hidden;\n"
      "  clip-path: inset(50%); white-space: nowrap; }\n"
      "/* The lists in the look of the viewer's pick lists: a title bar in 0Fh, entries in 70h. "
      "*/\n"
      ".screen > h1.a0f { font-size: 1em; margin: 0; padding: 0 1ch; }\n"
      ".list { color: #000; background: #aaa; margin: 0; padding: 0 1ch; list-style: none;\n"
      "  border-collapse: collapse; }\n"
      ".list a { color: #000; }\n"
      ".list a:focus, .list a:hover { color: #fff; background: #000; }\n"
      ".list th { text-align: left; color: #fff; background: #000; }\n"
      ".list td, .list th { padding: 0 1ch 0 0; }\n"
      "/* Bit 7 of an attribute blinks the character, and the background takes the low three\n"
      "   bits of the high half, as the PC shows it in its blinking mode. */\n"
      "@keyframes blink { 50% { color: transparent; } }\n"
      "@media (prefers-reduced-motion: reduce) { .screen .bl { animation: none !important; } }\n"
      "/* High contrast: white on black, links yellow and underlined. */\n"
      "@media (prefers-contrast: more) {\n"
      "  .screen span { color: #fff !important; background: #000 !important; }\n"
      "  .screen a > span { color: #ff5 !important; text-decoration: underline; }\n"
      "  .screen a:focus > span { color: #000 !important; background: #ff5 !important; }\n"
      "}\n";
  for (unsigned a = 0; a < 256; ++a) {
    css += ".a" + Hex2(a) + " { color: " + kPalette[a & 15] +
           "; background: " + kPalette[(a >> 4) & 7] + ";" +
           (a & 0x80 ? " animation: blink 1s steps(1) infinite;" : "") + " }\n";
  }
  // The selected link's colours, by the chapter's selected-link attribute on its screen.
  for (unsigned a = 0; a < 256; ++a) {
    css += ".s" + Hex2(a) + " a:focus > span { color: " + kPalette[a & 15] +
           "; background: " + kPalette[(a >> 4) & 7] + "; }\n";
  }
  return css;
}

// Keys of the viewer's page where the browser has none of its own: Esc goes back (or closes
// the note on top), PgUp and PgDn scroll the window by its height, the arrows by a line or a
// column, Home and End to the first and last lines, F1 to F10, Ctrl+Home, Ctrl+PgDn and the
// letter keys open the chapters the page names in data-keys. Reading needs none of it.
constexpr const char* kKeysScript = R"(// Keys of the viewer's page, for the exported book.
'use strict';
document.addEventListener('keydown', (event) => {
  const screen = document.querySelector('.screen');
  if (!screen || event.altKey || event.metaKey) return;
  const note = location.hash.startsWith('#note-') ? document.querySelector(location.hash) : null;
  let name = event.key;
  if (event.ctrlKey) name = 'Ctrl+' + name;
  if (name === 'Escape') {
    event.preventDefault();
    if (note) { history.back(); } else if (history.length > 1) { history.back(); }
    return;
  }
  const text = (note || screen).querySelector('.text');
  const row = text && text.querySelector('.r');
  const scroll = {
    PageDown: () => text.scrollBy(0, text.clientHeight),
    PageUp: () => text.scrollBy(0, -text.clientHeight),
    ArrowDown: () => text.scrollBy(0, row.offsetHeight),
    ArrowUp: () => text.scrollBy(0, -row.offsetHeight),
    ArrowRight: () => text.scrollBy(text.clientWidth / text.dataset.width, 0),
    ArrowLeft: () => text.scrollBy(-(text.clientWidth / text.dataset.width), 0),
    Home: () => text.scrollTo(0, 0),
    End: () => text.scrollTo(0, text.scrollHeight),
  }[name];
  if (scroll && row) {
    event.preventDefault();
    scroll();
    return;
  }
  const keys = JSON.parse(screen.dataset.keys || '{}');
  const target = keys[name];
  if (target && !(document.activeElement && document.activeElement.tagName === 'INPUT')) {
    event.preventDefault();
    location.href = target;
  }
});
)";

struct PageWriter {
  const ExportBook& book;
  const SiteOptions& options;
  Site& site;
  std::set<std::string> warned;

  std::string End() const { return options.xhtml ? " />" : ">"; }
  // A page's file name: .html on the web, .xhtml in an EPUB.
  std::string Page(std::string_view stem) const {
    return std::string(stem) + (options.xhtml ? ".xhtml" : ".html");
  }
  std::string Page(const ExportChapter& c) const { return Page(c.page); }

  void Warn(const std::string& message) {
    if (warned.insert(message).second) site.warnings.push_back(message);
  }

  // Where a link of `from` to `name` leads: a note of this page's overlays, a page, or
  // nowhere.
  std::string Href(const ExportChapter& from, const std::string& name, bool overlays) {
    const ExportChapter* to = book.Resolve(from, name);
    if (to == nullptr) {
      Warn("chapter " + Utf8(from.name) + ": the link to \"" + Utf8(name) +
           "\" leads to no chapter; it is shown as text");
      return {};
    }
    if (overlays && to->entry.type == 'N' && to != &from) return "#note-" + SafeFileName(to->name);
    return Page(*to);
  }

  // Runs of cells in one attribute as spans.
  static std::string Spans(const std::uint8_t* characters, const std::uint8_t* attributes, int from,
                           int to, const bool* hidden = nullptr) {
    std::string out;
    for (int c = from; c <= to;) {
      int end = c;
      while (end + 1 <= to && attributes[end + 1] == attributes[c] &&
             (hidden == nullptr || hidden[end + 1] == hidden[c]))
        ++end;
      out += "<span class=\"a" + Hex2(attributes[c]) + "\"";
      if (hidden != nullptr && hidden[c]) out += " aria-hidden=\"true\"";
      out += ">";
      for (int k = c; k <= end; ++k) out += Glyph(characters[k]);
      out += "</span>";
      c = end + 1;
    }
    return out;
  }

  // One text line of 132 cells, its links as anchors and its link characters hidden from
  // screen readers.
  std::string Line(const ExportChapter& chapter, const RenderedLine& line, bool overlays,
                   bool focus, int focusColumn) {
    std::array<bool, 132> hidden{};
    for (const RenderedLink& link : line.links) {
      hidden[static_cast<std::size_t>(link.open - 1)] = true;
      if (link.last + 1 <= 132) hidden[static_cast<std::size_t>(link.last)] = true;
    }
    std::string out = "<div class=\"r\">";
    int c = 0;
    for (const RenderedLink& link : line.links) {
      if (link.first > link.last) continue;
      const int first = link.first - 1, last = link.last - 1;
      if (first < c) continue;
      out += Spans(line.characters.data(), line.attributes.data(), c, first - 1, hidden.data());
      const std::string href = Href(chapter, link.name, overlays);
      const std::string cells =
          Spans(line.characters.data(), line.attributes.data(), first, last, hidden.data());
      if (href.empty()) {
        out += cells;
      } else {
        out += "<a href=\"" + href + "\"";
        if (focus && link.open == focusColumn && !options.xhtml) out += " autofocus";
        out += ">" + cells + "</a>";
      }
      c = last + 1;
    }
    out += Spans(line.characters.data(), line.attributes.data(), c, 131, hidden.data());
    return out + "</div>";
  }

  // The screen's cells as 25 rows; cells the chapter did not draw are transparent when
  // `onlyDrawn`, and the window's text area is left blank for the text layer above it.
  static std::string Under(const ChapterScreen& page, bool onlyDrawn) {
    std::string out = "<div class=\"under\" aria-hidden=\"true\">";
    for (int r = 1; r <= kScreenRows; ++r) {
      std::array<std::uint8_t, 80> ch{}, at{};
      std::array<bool, 80> clear{};
      for (int c = 1; c <= kScreenColumns; ++c) {
        const ScreenCell& cell = page.screen.At(r, c);
        const bool inText = !page.scripted && r >= page.top && r < page.top + page.height &&
                            c >= page.left && c < page.left + page.width;
        ch[static_cast<std::size_t>(c - 1)] = inText ? ' ' : cell.character;
        at[static_cast<std::size_t>(c - 1)] = cell.attribute;
        clear[static_cast<std::size_t>(c - 1)] = onlyDrawn && !cell.drawn;
      }
      out += "<div class=\"r\">";
      for (int c = 0; c < kScreenColumns;) {
        if (clear[static_cast<std::size_t>(c)]) {
          int end = c;
          while (end + 1 < kScreenColumns && clear[static_cast<std::size_t>(end + 1)]) ++end;
          out += "<span class=\"t\">" + std::string(static_cast<std::size_t>(end - c + 1), ' ') +
                 "</span>";
          c = end + 1;
          continue;
        }
        int end = c;
        while (end + 1 < kScreenColumns && !clear[static_cast<std::size_t>(end + 1)]) ++end;
        out += Spans(ch.data(), at.data(), c, end);
        c = end + 1;
      }
      out += "</div>";
    }
    return out + "</div>";
  }

  // The window's text layer: every line, scrolled within the text area.
  std::string TextLayer(const ExportChapter& chapter, const ChapterScreen& page, bool overlays) {
    const int width = std::max(0, std::min(page.width, kScreenColumns - page.left + 1));
    const int height = std::max(0, std::min(page.height, kScreenRows - page.top + 1));
    std::string out = "<div class=\"text a" + Hex2(chapter.entry.textAttribute) +
                      "\" style=\"top: calc(var(--lh) * " + std::to_string(page.top - 1) +
                      "); left: " + std::to_string(page.left - 1) +
                      "ch; width: " + std::to_string(width) + "ch; height: calc(var(--lh) * " +
                      std::to_string(height) + ");\" data-top=\"" + std::to_string(page.top) +
                      "\" data-left=\"" + std::to_string(page.left) + "\" data-width=\"" +
                      std::to_string(width) + "\" data-height=\"" + std::to_string(height) + "\">";
    const std::optional<LinkCell> focus =
        overlays ? FirstSelectedLink(page, chapter) : std::nullopt;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      const bool here = focus && focus->line == static_cast<int>(i);
      out += Line(chapter, page.lines[i], overlays, here, here ? focus->column : 0);
    }
    return out + "</div>";
  }

  std::string Head(const std::string& title, const std::string& lang) {
    std::string out;
    if (options.xhtml) {
      out +=
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n<html "
          "xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
          "lang=\"" +
          lang + "\" xml:lang=\"" + lang + "\">\n";
    } else {
      out += "<!DOCTYPE html>\n<html lang=\"" + lang + "\">\n";
    }
    out += "<head>\n<meta charset=\"utf-8\"" + End() + "\n<title>" + title + "</title>\n";
    if (!site.author.empty())
      out += "<meta name=\"author\" content=\"" + site.author + "\"" + End() + "\n";
    if (!options.xhtml)
      out +=
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<meta name=\"generator\" content=\"marqelot-book export\">\n";
    out += "<link rel=\"stylesheet\" href=\"style.css\"" + End() + "\n";
    if (!options.xhtml) out += "<script src=\"keys.js\" defer></script>\n";
    return out + "</head>\n";
  }

  std::string PageTitle(const ExportChapter& chapter) {
    std::string t = Html(ChapterLabel(chapter));
    if (!site.title.empty() && site.title != t) t += " \xE2\x80\x94 " + site.title;
    return t;
  }

  // The keys of the page: the function keys, the letter keys, the contents and the index.
  std::string Keys() {
    std::string json = "{";
    auto add = [&](const std::string& key, const std::string& href) {
      if (href.empty()) return;
      if (json.size() > 1) json += ",";
      json += "&quot;" + key + "&quot;:&quot;" + href + "&quot;";
    };
    auto page = [&](const std::string& name) {
      const ExportChapter* c = book.Find(name);
      return c ? Page(*c) : std::string();
    };
    add("F1", page(std::string(container::kHelpChapterName)));
    for (int f = 2; f <= 10; ++f) add("F" + std::to_string(f), page("F" + std::to_string(f)));
    add("Ctrl+Home", book.Find(std::string(container::kContentsChapterName)) ? Page("index") : "");
    add("Ctrl+PageDown", Page("keywords"));
    for (int b = 0x21; b <= 0x7E; ++b) {
      const std::string name(1, static_cast<char>(b));
      if (b == '"' || b == '\\' || b == '&' || b == '<' || b == '>') continue;
      add(name, page(name));
    }
    return json + "}";
  }

  std::string ChapterPage(const ExportChapter& chapter) {
    const ChapterScreen page = ComposeChapter(book, chapter, StartScreen(), nullptr);
    std::string out = Head(PageTitle(chapter), site.lang);
    out += "<body>\n<main class=\"screen s" + Hex2(chapter.entry.selectedLinkAttribute) + "\"" +
           (options.xhtml ? "" : " data-keys=\"" + Keys() + "\"") + ">\n";
    out += "<h1 class=\"sr\">" + Html(ChapterLabel(chapter)) + "</h1>\n";
    out += Under(page, false) + "\n";
    const ExportChapter* fond = book.Background(chapter);
    if (chapter.buttons || (fond != nullptr && fond->buttons)) out += BarLinks();
    if (page.scripted) {
      out += ScriptNotice(chapter);
    } else {
      out += TextLayer(chapter, page, true) + "\n";
      out += Notes(chapter, page);
    }
    return out + "</main>\n</body>\n</html>\n";
  }

  // The button bar's buttons that open a page, as links over their cells: the keyword index
  // (^PgDn, columns 50-54), the contents (^Home, 66-70) and the help (F1, 72-80).
  std::string BarLinks() {
    struct Button {
      int first, last;
      std::string href, label;
    };
    const ExportChapter* help = book.Find(std::string(container::kHelpChapterName));
    const Button buttons[] = {
        {50, 54, Page("keywords"), "Mots-Cl\xC3\xA9s"},
        {66, 70, book.Find(std::string(container::kContentsChapterName)) ? Page("index") : "",
         "Sommaire"},
        {72, 80, help ? Page(*help) : "", "Aide"},
    };
    std::string out = "<nav class=\"bar\" aria-label=\"Boutons\">";
    for (const Button& b : buttons) {
      if (b.href.empty()) continue;
      out += "<a href=\"" + b.href + "\" style=\"left: " + std::to_string(b.first - 1) +
             "ch; width: " + std::to_string(b.last - b.first + 1) + "ch;\">" +
             "<span class=\"sr\">" + b.label + "</span></a>";
    }
    return out + "</nav>\n";
  }

  // A scripted chapter is a program for the viewer: the page says so and shows its first
  // lines as text.
  std::string ScriptNotice(const ExportChapter& chapter) {
    std::string out =
        "<div class=\"text a07\" style=\"top: 0; left: 0; width: 80ch; height: calc(var(--lh) * "
        "25);\">";
    auto row = [&](const std::string& text) {
      out += "<div class=\"r\"><span class=\"a07\">" + text + "</span></div>";
    };
    row(Html(" " + chapter.name));
    row(" This chapter is a page script: it runs in the marqelot viewer, not here.");
    row(" Its first lines:");
    row("");
    for (std::size_t i = 0; i < chapter.text.size() && i < 20; ++i)
      row(Html(" " + chapter.text[i].substr(0, 79)));
    return out + "</div>\n";
  }

  // The notes this page's links open, each drawn over the page as the viewer draws it, shown
  // when its fragment is the target; a click beside its window, or Esc, closes it.
  std::string Notes(const ExportChapter& chapter, const ChapterScreen& page) {
    std::string out;
    std::set<const ExportChapter*> done;
    for (const RenderedLine& line : page.lines) {
      for (const RenderedLink& link : line.links) {
        const ExportChapter* note = book.Resolve(chapter, link.name);
        if (note == nullptr || note->entry.type != 'N' || note == &chapter ||
            !done.insert(note).second)
          continue;
        const ChapterScreen over = ComposeChapter(book, *note, page.screen, &chapter);
        out += "<div class=\"note\" id=\"note-" + SafeFileName(note->name) + "\" role=\"dialog\"" +
               " aria-label=\"" + Html(ChapterLabel(*note)) + "\"><a class=\"close\" href=\"#\"" +
               " aria-label=\"Fermer\"></a>\n" + Under(over, true) + "\n" +
               TextLayer(*note, over, false) + "</div>\n";
      }
    }
    return out;
  }

  std::string KeywordsPage() {
    std::string out = Head("Mots-Cl\xC3\xA9s r\xC3\xA9pertori\xC3\xA9s" +
                               (site.title.empty() ? "" : " \xE2\x80\x94 " + site.title),
                           site.lang);
    out += "<body>\n<main class=\"screen\">\n<h1 class=\"a0f\">" +
           Html(" Mots-Cl\x82s r\x82pertori\x82s ") + "</h1>\n<ol class=\"list keywords\">\n";
    for (const ExportChapter& c : book.Chapters())
      out += "<li><a href=\"" + Page(c) + "\">" + Html(c.name) + "</a></li>\n";
    return out + "</ol>\n</main>\n</body>\n</html>\n";
  }

  std::string ChaptersPage() {
    std::string out =
        Head("Chapitres" + (site.title.empty() ? "" : " \xE2\x80\x94 " + site.title), site.lang);
    out +=
        "<body>\n<main class=\"screen\">\n<h1 class=\"a0f\">Chapitres</h1>\n"
        "<table class=\"list chapters\">\n<tr><th>Nom</th><th>Type</th><th>Titre</th>"
        "<th>Lignes</th></tr>\n";
    for (const ExportChapter& c : book.Chapters())
      out += "<tr><td><a href=\"" + Page(c) + "\">" + Html(c.name) + "</a></td><td>" +
             Html(std::string(1, static_cast<char>(c.entry.type))) + "</td><td>" + Html(c.title) +
             "</td><td>" + std::to_string(c.text.size()) + "</td></tr>\n";
    return out + "</table>\n</main>\n</body>\n</html>\n";
  }

  void Contents() {
    const ExportChapter* contents = book.Find(std::string(container::kContentsChapterName));
    std::set<std::string> seen;
    if (contents != nullptr) {
      // The contents chapter is the index page; its links follow in their order.
      seen.insert(Page(*contents));
      site.contents.emplace_back(Page("index"), Utf8(ChapterLabel(*contents)));
      for (const std::string& stored : contents->text) {
        for (const RenderedLink& link : RenderLine(stored, *contents).links) {
          const ExportChapter* to = book.Resolve(*contents, link.name);
          if (to != nullptr && seen.insert(Page(*to)).second)
            site.contents.emplace_back(Page(*to), Utf8(ChapterLabel(*to)));
        }
      }
    }
  }

  void CheckContrast() {
    std::map<std::uint8_t, std::string> low;
    for (const ExportChapter& c : book.Chapters()) {
      for (const std::string& stored : c.text) {
        const RenderedLine line = RenderLine(stored, c);
        for (std::size_t k = 0; k < 132; ++k) {
          const std::uint8_t a = line.attributes[k];
          const bool seen =
              line.characters[k] != ' ' && line.characters[k] != 0 && (a & 15) != ((a >> 4) & 7);
          if (seen && Contrast(a) < 4.5 && !low.count(a)) low[a] = Utf8(c.name);
        }
      }
    }
    for (const auto& [a, name] : low) {
      char ratio[16];
      std::snprintf(ratio, sizeof ratio, "%.1f", Contrast(a));
      std::string hex = Hex2(a);
      for (char& h : hex) h = static_cast<char>(std::toupper(static_cast<unsigned char>(h)));
      Warn("attribute " + hex + "h (first in chapter " + name + ") has a contrast of " + ratio +
           ":1, below 4.5:1; readers who ask for more contrast get the high-contrast style");
    }
  }
};

// Common words of each language, counted over the texts.
int CountWords(const ExportBook& book, std::initializer_list<std::string_view> words) {
  int n = 0;
  for (const ExportChapter& c : book.Chapters()) {
    for (const std::string& line : c.text) {
      std::string word;
      for (std::size_t i = 0; i <= line.size(); ++i) {
        const char ch = i < line.size() ? line[i] : ' ';
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
            static_cast<std::uint8_t>(ch) >= 0x80) {
          word.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch);
        } else if (!word.empty()) {
          n += std::find(words.begin(), words.end(), word) != words.end();
          word.clear();
        }
      }
    }
  }
  return n;
}

}  // namespace

std::string GuessLanguage(const ExportBook& book) {
  const int fr = CountWords(book, {"le", "la", "les", "des", "et", "est", "une", "du", "pour",
                                   "dans", "que", "qui", "sur", "pas"});
  const int en = CountWords(book, {"the", "and", "is", "of", "to", "in", "that", "for", "with",
                                   "are", "this", "it", "on", "not"});
  return en > fr ? "en" : "fr";
}

Site ExportSite(const ExportBook& book, const SiteOptions& options, const FileSink& sink) {
  Site site;
  site.lang = options.lang.empty() ? GuessLanguage(book) : options.lang;
  const ExportChapter* first = book.Find(std::string(container::kIntroductionChapterName));
  const ExportChapter* contents = book.Find(std::string(container::kContentsChapterName));
  for (const ExportChapter* c : {first, contents}) {
    if (c == nullptr) continue;
    if (site.title.empty()) site.title = Html(c->title);
    if (site.author.empty()) site.author = Html(c->author);
  }
  PageWriter writer{book, options, site, {}};
  writer.Contents();
  auto put = [&](std::string path, std::string bytes) {
    site.paths.push_back(path);
    return sink({std::move(path), std::move(bytes)});
  };
  for (const ExportChapter& c : book.Chapters())
    if (!put(writer.Page(c), writer.ChapterPage(c))) return site;
  if (!put(writer.Page("index"),
           contents != nullptr ? writer.ChapterPage(*contents) : writer.ChaptersPage()) ||
      !put(writer.Page("keywords"), writer.KeywordsPage()) ||
      !put(writer.Page("chapters"), writer.ChaptersPage()) || !put("style.css", StyleSheet()) ||
      (!options.xhtml && !put("keys.js", kKeysScript)))
    return site;
  site.complete = true;
  writer.CheckContrast();
  return site;
}

std::string ExportText(const ExportBook& book) {
  std::string out;
  for (const ExportChapter& c : book.Chapters()) {
    if (!out.empty()) out += "\n";
    const std::string heading = Utf8(c.name);
    out += heading + "\n" + std::string(c.name.size(), '=') + "\n";
    if (!c.title.empty()) out += Utf8(c.title) + "\n";
    if (c.entry.type == 'E') out += "(a page script, run by the viewer)\n";
    out += "\n";
    for (const std::string& stored : c.text) {
      std::string text;
      if (c.entry.type == 'E') {
        text = Utf8(stored);
      } else {
        const RenderedLine line = RenderLine(stored, c);
        int col = 0;
        auto cells = [&](int from, int to) {
          for (int k = from; k <= to; ++k)
            cp437::AppendUtf8(text, cp437::ToUnicode(line.characters[static_cast<std::size_t>(k)]));
        };
        for (const RenderedLink& link : line.links) {
          if (link.first > link.last || link.first - 1 < col) continue;
          cells(col, link.open - 2);
          cells(link.first - 1, link.last - 1);
          const ExportChapter* to = book.Resolve(c, link.name);
          text += " [\xE2\x86\x92 " + (to ? Utf8(to->name) : Utf8(link.name) + " ?") + "]";
          col = std::min(132, link.last + 1);
        }
        cells(col, 131);
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out += text + "\n";
    }
  }
  return out;
}

}  // namespace book
