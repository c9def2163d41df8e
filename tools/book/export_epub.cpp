#include "tools/book/export_epub.h"

#include <array>
#include <map>
#include <set>

#include "codepage/cp437.h"

namespace book {
namespace {

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char b : bytes) crc = kTable[(crc ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

// The site's pages for a reading system: the chapter pages and lists, under OEBPS/.
std::string MediaType(const std::string& path) {
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".js")) return "application/javascript";
  return "application/xhtml+xml";
}

std::string NavDocument(const Site& site, const ExportBook& book) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n<html "
      "xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "lang=\"" +
      site.lang + "\" xml:lang=\"" + site.lang +
      "\">\n<head>\n<meta charset=\"utf-8\" />\n<title>" +
      (site.title.empty() ? std::string("Sommaire") : site.title) +
      "</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>Sommaire</h1>\n<ol>\n";
  for (const auto& [page, label] : site.contents)
    out += "<li><a href=\"" + page + "\">" + Escape(label) + "</a></li>\n";
  out +=
      "<li><a href=\"keywords.xhtml\">Mots-Cl\xC3\xA9s "
      "r\xC3\xA9pertori\xC3\xA9s</a></li>\n</ol>\n</nav>\n";
  // The keyword index in the viewer's order (the index's), as its own navigation list.
  out +=
      "<nav epub:type=\"index\" id=\"keywords\">\n<h1>Mots-Cl\xC3\xA9s "
      "r\xC3\xA9pertori\xC3\xA9s</h1>\n<ol>\n";
  for (const ExportChapter& c : book.Chapters())
    out += "<li><a href=\"" + c.page + ".xhtml\">" + Escape(cp437::ToUtf8(c.name)) + "</a></li>\n";
  return out + "</ol>\n</nav>\n</body>\n</html>\n";
}

std::string PackageDocument(const Site& site, const ExportBook& book, const std::string& identifier,
                            const std::string& modified) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
      "version=\"3.0\" unique-identifier=\"id\" xml:lang=\"" +
      site.lang +
      "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<dc:identifier id=\"id\">" +
      identifier + "</dc:identifier>\n<dc:title>" +
      (site.title.empty() ? std::string("MARQELOT") : site.title) + "</dc:title>\n<dc:language>" +
      site.lang + "</dc:language>\n";
  if (!site.author.empty()) out += "<dc:creator>" + site.author + "</dc:creator>\n";
  out += "<meta property=\"dcterms:modified\">" + modified +
         "</meta>\n</metadata>\n<manifest>\n"
         "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
         "properties=\"nav\"/>\n";
  std::map<std::string, std::string> ids;  // page -> manifest id
  for (std::size_t i = 0; i < site.paths.size(); ++i) {
    const std::string& path = site.paths[i];
    const std::string id = std::string("f").append(std::to_string(i));
    out +=
        "<item id=\"" + id + "\" href=\"" + path + "\" media-type=\"" + MediaType(path) + "\"/>\n";
    if (path.ends_with(".xhtml")) ids[path] = id;
  }
  out += "</manifest>\n<spine>\n";
  // Reading order: the contents page, the chapters in the contents' order, then the others in
  // the index's order and the two lists.
  std::set<std::string> placed;
  auto place = [&](const std::string& page) {
    auto id = ids.find(page);
    if (id != ids.end() && placed.insert(page).second)
      out += "<itemref idref=\"" + id->second + "\"/>\n";
  };
  place("index.xhtml");
  for (const auto& entry : site.contents) place(entry.first);
  for (const ExportChapter& c : book.Chapters()) place(c.page + ".xhtml");
  place("keywords.xhtml");
  place("chapters.xhtml");
  return out + "</spine>\n</package>\n";
}

}  // namespace

void StoredZip::Add(const std::string& path, std::string_view bytes) {
  // 1980-01-01 00:00, so that the same book gives the same bytes.
  constexpr std::uint32_t kTime = 0, kDate = (0 << 9) | (1 << 5) | 1;
  const auto offset = static_cast<std::uint32_t>(out_.size());
  const std::uint32_t crc = Crc32(bytes);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  auto header = [&](std::vector<std::uint8_t>& to, bool central) {
    Put32(to, central ? 0x02014B50 : 0x04034B50);
    if (central) Put16(to, 20);  // made by: version 2.0
    Put16(to, 20);               // needed to extract
    Put16(to, 0x0800);           // names in UTF-8
    Put16(to, 0);                // stored
    Put16(to, kTime);
    Put16(to, kDate);
    Put32(to, crc);
    Put32(to, size);
    Put32(to, size);
    Put16(to, static_cast<std::uint32_t>(path.size()));
    Put16(to, 0);  // no extra field
    if (central) {
      Put16(to, 0);  // comment
      Put16(to, 0);  // disk
      Put16(to, 0);  // internal attributes
      Put32(to, 0);  // external attributes
      Put32(to, offset);
    }
    to.insert(to.end(), path.begin(), path.end());
  };
  header(out_, false);
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  header(directory_, true);
  ++entries_;
}

std::vector<std::uint8_t> StoredZip::Finish() {
  const auto start = static_cast<std::uint32_t>(out_.size());
  out_.insert(out_.end(), directory_.begin(), directory_.end());
  Put32(out_, 0x06054B50);
  Put16(out_, 0);
  Put16(out_, 0);
  Put16(out_, entries_);
  Put16(out_, entries_);
  Put32(out_, static_cast<std::uint32_t>(directory_.size()));
  Put32(out_, start);
  Put16(out_, 0);
  directory_.clear();
  entries_ = 0;
  return std::move(out_);
}

std::vector<std::uint8_t> MakeEpub(const ExportBook& book, const std::string& lang,
                                   const std::string& identifier, const std::string& modified,
                                   std::vector<std::string>& warnings) {
  StoredZip zip;
  // The uncompressed "mimetype" first, as reading systems look for it.
  zip.Add("mimetype", "application/epub+zip");
  zip.Add("META-INF/container.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<container version=\"1.0\" "
          "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n<rootfiles>\n"
          "<rootfile full-path=\"OEBPS/package.opf\" "
          "media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n");
  const Site site = ExportSite(book, {lang, true}, [&](ExportFile&& f) {
    zip.Add(std::string("OEBPS/").append(f.path), f.bytes);
    return true;
  });
  zip.Add("OEBPS/package.opf", PackageDocument(site, book, identifier, modified));
  zip.Add("OEBPS/nav.xhtml", NavDocument(site, book));
  warnings.insert(warnings.end(), site.warnings.begin(), site.warnings.end());
  return zip.Finish();
}

}  // namespace book
