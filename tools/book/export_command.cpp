#include "tools/book/export_command.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/book/export_epub.h"
#include "tools/book/host_files.h"

namespace book {
namespace fs = std::filesystem;
namespace {

constexpr const char* kExportHelp =
    "usage: marqelot-book export BOOK [--html DIR] [--epub FILE] [--text FILE] [--lang CODE]\n"
    "Writes the book's document as a web site (a folder of pages, index.html the contents),\n"
    "as an EPUB 3, and as plain UTF-8 text; at least one of them. Only the document is read:\n"
    "the book's program is never run. A damaged document is refused and nothing is written.\n"
    "DIR is written whole or not at all; it replaces an earlier export (a folder holding\n"
    ".marqelot-export) or an empty folder, never another folder.\n"
    "--lang CODE gives the pages' language (fr or en is told from the texts otherwise).\n";

int Misuse(const std::string& message) {
  std::cerr << "marqelot-book export: " << message << "\n(marqelot-book export --help tells how)\n";
  return 2;
}

// The option's value, from "--opt VALUE" or "--opt=VALUE"; false when it has none.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& option,
               std::string& value, bool& matched) {
  const std::string& a = args[i];
  matched = false;
  if (a == option) {
    matched = true;
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return !value.empty();
  }
  if (a.rfind(option + "=", 0) == 0) {
    matched = true;
    value = a.substr(option.size() + 1);
    return !value.empty();
  }
  return true;
}

// A name for this document that stays the same while its bytes do: a urn:uuid of two 64-bit
// FNV-1a hashes of them.
std::string Identifier(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (const std::uint8_t byte : bytes) {
    a = (a ^ byte) * 0x100000001b3ull;
    b = (b ^ byte ^ 0x5A) * 0x100000001b3ull;
  }
  char text[48];
  std::snprintf(text, sizeof text, "urn:uuid:%08x-%04x-8%03x-%04x-%012llx",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
                static_cast<unsigned>(a & 0xFFF),
                static_cast<unsigned>(((b >> 48) & 0x3FFF) | 0x8000),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return text;
}

// Now, or SOURCE_DATE_EPOCH when it is set (for reproducible builds).
std::string Modified() {
  std::time_t t = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0')
    t = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return path.parent_path().string() + ": " + ec.message();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return path.string() + ": " + std::strerror(errno);
  return {};
}

bool IsEarlierExportOrEmpty(const fs::path& target) {
  std::error_code ec;
  if (fs::is_regular_file(target / kExportMarker, ec)) return true;
  return fs::is_empty(target, ec) && !ec;
}

}  // namespace

StagedFolder::StagedFolder(const std::string& target) : target_(target) {
  const fs::path to(target);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(to, ec);
  replaces_ = fs::exists(status);
  if (replaces_ && !fs::is_directory(status)) {
    error_ = "is not a folder: the site is written only to a new folder or over an earlier export";
    return;
  }
  if (replaces_ && !IsEarlierExportOrEmpty(to)) {
    error_ = "is a folder that no export made (it holds no " + std::string(kExportMarker) +
             "): it is left as it is; give a new folder, or remove it yourself";
    return;
  }
  fs::path parent = to.parent_path();
  if (parent.empty()) parent = ".";
  std::string pattern =
      (parent / std::string(".").append(to.filename().string()).append(".export-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a folder beside it: " + std::string(std::strerror(errno));
    return;
  }
  temporary_ = pattern;
  // A site is for others to read: the folder as a plain mkdir would make it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temporary_.c_str(), 0777 & ~mask);
}

StagedFolder::~StagedFolder() {
  if (temporary_.empty() || committed_) return;
  std::error_code ignored;
  fs::remove_all(temporary_, ignored);
}

bool StagedFolder::Write(const ExportFile& file) {
  if (!error_.empty()) return false;
  if (std::string error = WriteFile(fs::path(temporary_) / file.path, file.bytes); !error.empty())
    error_ = "cannot write " + error;
  return error_.empty();
}

std::string StagedFolder::Commit() {
  if (!Write({kExportMarker, "Made by marqelot-book export; replaced by the next one.\n"}))
    return error_;
  const char* const from = temporary_.c_str();
  // One exchange: readers see the old site or the new one, never a mixture.
  if (replaces_ ? renameat2(AT_FDCWD, from, AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0
                : std::rename(from, target_.c_str()) != 0)
    return "cannot put the new folder in place: " + std::string(std::strerror(errno));
  if (!replaces_) committed_ = true;
  // Otherwise the temporary name now holds the earlier export, which the destructor removes.
  return {};
}

std::string WriteFolderAtomically(const std::string& target, const std::vector<ExportFile>& files) {
  StagedFolder folder(target);
  for (const ExportFile& f : files)
    if (!folder.Write(f)) break;
  return folder.Error().empty() ? folder.Commit() : folder.Error();
}

int RunExport(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kExportHelp;
      return 0;
    }
  }
  std::string bookPath, html, epub, text, lang;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool matched = false;
    bool any = false;
    for (auto [option, value] : {std::pair<const char*, std::string*>{"--html", &html},
                                 {"--epub", &epub},
                                 {"--text", &text},
                                 {"--lang", &lang}}) {
      if (!TakeValue(args, i, option, *value, matched))
        return Misuse(std::string(option) + " needs a value after it");
      if (matched) {
        any = true;
        break;
      }
    }
    if (any) continue;
    if (args[i].size() > 1 && args[i][0] == '-') return Misuse("unknown option " + args[i]);
    if (!bookPath.empty()) return Misuse("one book only: " + bookPath + ", then " + args[i]);
    bookPath = args[i];
  }
  if (bookPath.empty()) return Misuse("no book given");
  if (html.empty() && epub.empty() && text.empty())
    return Misuse("nothing to write: give --html DIR, --epub FILE or --text FILE");
  for (const char c : lang)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
      return Misuse("--lang takes a language tag such as fr or en-GB, not " + lang);

  host::ReadResult read = host::ReadWhole(bookPath, host::kMaxProgramBytes);
  if (!read.error.empty()) {
    std::cerr << bookPath << ": cannot read: " << read.error << "\n";
    return 1;
  }
  const Decoded decoded = DecodeBook(read.bytes);
  if (!decoded.problems.empty()) {
    for (const std::string& problem : decoded.problems)
      std::cerr << bookPath << ": " << problem << "\n";
    std::cerr << bookPath << ": a damaged book is not exported; nothing was written\n";
    return 1;
  }
  const ExportBook book(decoded);
  int status = 0;
  auto report = [&](const std::string& path, const std::string& error) {
    if (error.empty()) return;
    std::cerr << path << ": " << error << "\n";
    status = 1;
  };
  auto warn = [&](const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) std::cerr << bookPath << ": warning: " << w << "\n";
  };
  if (!html.empty()) {
    StagedFolder folder(html);
    if (folder.Error().empty()) {
      const Site site =
          ExportSite(book, {lang, false}, [&](ExportFile&& f) { return folder.Write(f); });
      warn(site.warnings);
      report(html, site.complete ? folder.Commit() : folder.Error());
    } else {
      report(html, folder.Error());
    }
  }
  if (!epub.empty()) {
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> bytes =
        MakeEpub(book, lang, Identifier(read.bytes), Modified(), warnings);
    // The pages are the site's: their warnings are told once.
    if (html.empty()) warn(warnings);
    report(epub, host::WriteAtomically(epub, bytes, false));
  }
  if (!text.empty()) {
    const std::string out = ExportText(book);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    report(text, host::WriteAtomically(text, bytes, false));
  }
  return status;
}

}  // namespace book
