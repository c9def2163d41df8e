// marqelot-book: builds books (the viewer's program with a document appended) from a
// plain-text source, and lists, dumps and verifies them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/cp437.h"
#include "tools/book/book.h"
#include "tools/book/source.h"

namespace fs = std::filesystem;
namespace container = viewer::container;

namespace {

constexpr const char* kUsage =
    "usage: marqelot-book COMMAND ...\n"
    "  build SRC -o BOOK [--viewer PATH]   make a book from a source file or folder\n"
    "  list BOOK                           the chapter index\n"
    "  dump BOOK                           the book's source, on standard output\n"
    "  verify BOOK                         check signature, index and bodies\n"
    "Each command takes --help.\n";

// Each command's help text serves twice: on standard output with exit status 0 when --help asks
// for it, and on standard error with status 2 when the arguments are wrong.
constexpr const char* kBuildHelp =
    "usage: marqelot-book build SRC -o BOOK [--viewer PATH]\n"
    "SRC is a source file, or a folder whose *.book files are read in name order.\n"
    "The viewer program is PATH, or the marqelot next to marqelot-book. Errors are given\n"
    "as file:line:column; warnings do not stop the build.\n";
constexpr const char* kListHelp =
    "usage: marqelot-book list BOOK\nOne line per index entry: name, type, body position, "
    "text lines.\n";
constexpr const char* kDumpHelp =
    "usage: marqelot-book dump BOOK\nWrites the book's source to standard output; building "
    "it again gives the same book.\n";
constexpr const char* kVerifyHelp =
    "usage: marqelot-book verify BOOK\nChecks the signature, the index's size and order and "
    "every body's framing.\nExit status 0 for a sound book, 1 otherwise.\n";

// Takes the size from the position at the file's end, so the input must be seekable. An empty file
// succeeds with no bytes; a read that comes up short returns false.
bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(in);
}

// Looks at every argument, so --help wins wherever it stands, even after -o, and before any file
// is touched.
bool WantsHelp(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--help") != args.end();
}

// Returns 2 for wrong arguments, 1 when reading, parsing or writing fails, 0 otherwise. The output
// is opened only once the source has parsed and the viewer is in memory, so an error before that
// leaves an existing book untouched.
int Build(const std::vector<std::string>& args, const char* self) {
  if (WantsHelp(args)) {
    std::cout << kBuildHelp;
    return 0;
  }
  std::string src, out, viewer;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option without a value after it is taken as a positional argument: in "build a.book -o"
    // the -o becomes a second source and gives the usage text. When an option is repeated, the
    // last value wins.
    if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--viewer" && i + 1 < args.size()) {
      viewer = args[++i];
    } else if (src.empty()) {
      src = args[i];
    } else {
      std::cerr << kBuildHelp;
      return 2;
    }
  }
  if (src.empty() || out.empty()) {
    std::cerr << kBuildHelp;
    return 2;
  }
  if (viewer.empty()) {
    std::error_code ec;
    // The running program's own path comes first because argv[0] may be a bare name found through
    // PATH, whose parent folder is empty.
    const fs::path me = fs::canonical("/proc/self/exe", ec);
    viewer = ((ec ? fs::path(self) : me).parent_path() / "marqelot").string();
  }
  std::vector<book::SourceFile> files;
  std::vector<fs::path> paths;
  if (fs::is_directory(src)) {
    // Directory order is unspecified, and the files are parsed as one source in which @book
    // defaults reach into later files, so sorting is what makes the result repeatable. Names
    // compare as text: "10.book" comes before "2.book". Subfolders are not entered.
    for (const auto& item : fs::directory_iterator(src))
      if (item.path().extension() == ".book") paths.push_back(item.path());
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
      std::cerr << src << ": no *.book files in this folder\n";
      return 1;
    }
  } else {
    paths.push_back(src);
  }
  for (const fs::path& path : paths) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
      std::cerr << path.string() << ": cannot read\n";
      return 1;
    }
    files.push_back({path.string(), std::string(bytes.begin(), bytes.end())});
  }
  const book::ParseResult parsed = book::ParseSource(files);
  // Printed before the check, so that warnings show for a successful build too.
  for (const book::Diagnostic& d : parsed.diagnostics) std::cerr << d.ToString() << "\n";
  if (!parsed.ok()) return 1;
  std::vector<std::uint8_t> image;
  if (!ReadFile(viewer, image)) {
    std::cerr << viewer << ": cannot read the viewer program (give it with --viewer PATH)\n";
    return 1;
  }
  container::MemorySource source(image);
  const std::uint32_t start = container::DocumentStart(source);
  // Must precede the resize below, which would fill the gap with zero bytes if the image were cut
  // short. With a start of 50000 and a file of 40000 bytes the build stops; a start equal to the
  // file's size is a viewer without a book.
  if (start > image.size()) {
    std::cerr << viewer << ": its header puts the image's end past the file's end\n";
    return 1;
  }
  // A viewer that already carries a book keeps only its image.
  image.resize(start);
  // The document is encoded for an image of exactly this length, so it has to follow directly at
  // that offset, without padding.
  const book::Bytes document = book::EncodeDocument(parsed.book, start);
  image.insert(image.end(), document.begin(), document.end());
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  // Closing flushes the buffer, so the one test after it covers a failed open, write or flush.
  file.close();
  if (!file) {
    std::cerr << out << ": cannot write\n";
    return 1;
  }
  std::error_code ec;
  // Adds to the bits the file has, such as 0644 to 0755. A failure here is ignored and the build
  // still counts as done.
  fs::permissions(out, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  return 0;
}

// Status 0 also stands for help that was shown, so callers go on only when ok is set. It is set
// for a damaged book as well: the caller decides what decoded.problems means.
int WithBook(const std::vector<std::string>& args, const char* help, bool& ok,
             book::Decoded& decoded) {
  if (WantsHelp(args)) {
    std::cout << help;
    return 0;
  }
  if (args.size() != 1) {
    std::cerr << help;
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(args[0], bytes)) {
    std::cerr << args[0] << ": cannot read\n";
    return 1;
  }
  decoded = book::DecodeBook(bytes);
  ok = true;
  return 0;
}

int Verify(const std::vector<std::string>& args) {
  bool ok = false;
  book::Decoded d;
  if (int code = WithBook(args, kVerifyHelp, ok, d); !ok) return code;
  for (const std::string& problem : d.problems) std::cerr << args[0] << ": " << problem << "\n";
  if (!d.problems.empty()) return 1;
  std::cout << args[0] << ": sound book, " << d.index.size() << " chapters\n";
  return 0;
}

// Unlike Verify and Dump, still prints what could be read of a damaged book, but exits with 1.
int List(const std::vector<std::string>& args) {
  bool ok = false;
  book::Decoded d;
  if (int code = WithBook(args, kListHelp, ok, d); !ok) return code;
  for (const std::string& problem : d.problems) std::cerr << args[0] << ": " << problem << "\n";
  for (const container::ChapterEntry& e : d.index) {
    std::uint32_t lines = 0;
    // The index is sorted by name and the chapters are in body order, so the two are matched by
    // name. The count stays 0 for an entry with no decoded chapter.
    for (std::size_t c = 0; c < d.book.chapters.size(); ++c)
      if (d.book.chapters[c].entry.name == e.name) lines = d.textLines[c];
    // Padded by characters (one byte each in code page 437), not by UTF-8 bytes.
    const std::string name = container::TrimmedName(e.name);
    // Puts the type in the 22nd column: "Sommaire" has 8 characters and gets 13 blanks. The test
    // keeps the unsigned subtraction from wrapping.
    std::cout << platform::cp437::ToUtf8(name)
              << std::string(name.size() < 21 ? 21 - name.size() : 1, ' ')
              << static_cast<char>(e.type) << " " << e.bodyPosition << " " << lines << "\n";
  }
  return d.problems.empty() ? 0 : 1;
}

// Nothing goes to standard output unless the book decoded without problems, so redirected output
// never holds a partial source.
int Dump(const std::vector<std::string>& args) {
  bool ok = false;
  book::Decoded d;
  if (int code = WithBook(args, kDumpHelp, ok, d); !ok) return code;
  for (const std::string& problem : d.problems) std::cerr << args[0] << ": " << problem << "\n";
  if (!d.problems.empty()) {
    std::cerr << args[0] << ": a damaged book cannot be dumped exactly\n";
    return 1;
  }
  std::cout << book::FormatSource(d.book);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first: argv[1] and the range from argv + 2 need at least two entries.
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "build") return Build(args, argv[0]);
  if (command == "list") return List(args);
  if (command == "dump") return Dump(args);
  if (command == "verify") return Verify(args);
  std::cerr << "marqelot-book: unknown command " << command << "\n" << kUsage;
  return 2;
}
