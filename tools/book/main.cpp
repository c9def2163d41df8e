// marqelot-book: builds books (the viewer's program with a document appended) from a
// plain-text source, and lists, dumps and verifies them. Exit status 0 when it did what was
// asked, 1 when the input is wrong or cannot be read or written, 2 for a wrong command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "codepage/cp437.h"
#include "tools/book/book.h"
#include "tools/book/document_section.h"
#include "tools/book/export_command.h"
#include "tools/book/host_files.h"
#include "tools/book/markdown_import.h"
#include "tools/book/source.h"
#include "tools/book/source_reference.h"
#include "tools/book/watch.h"

#ifndef MARQELOT_VERSION
#define MARQELOT_VERSION "unknown"
#endif

namespace fs = std::filesystem;
namespace container = viewer::container;
namespace host = book::host;

namespace {

constexpr const char* kUsage =
    "usage: marqelot-book COMMAND ...\n"
    "Makes books for the marqelot viewer: the viewer's program with a document appended.\n"
    "  build SRC -o BOOK [--viewer PATH]   make a book from a source file or folder\n"
    "  watch SRC -o BOOK [--viewer PATH]   build it again each time the source is saved\n"
    "  import FILE.md -o SRC               a book source from a Markdown file\n"
    "  help-source                         the reference of the source's fields and markup\n"
    "  list BOOK                           the chapter index\n"
    "  dump BOOK                           the book's source, on standard output\n"
    "  verify BOOK                         check signature, index and bodies\n"
    "  export BOOK --html DIR|--epub FILE|--text FILE\n"
    "                                      the book as a web site, an EPUB, plain text\n"
    "  --help, --version                   this text; the version\n"
    "Each command takes --help. The source format is described in docs/book-source.md.\n";

constexpr const char* kBuildHelp =
    "usage: marqelot-book build SRC -o BOOK [--viewer PATH]\n"
    "SRC is a source file (or a pipe, or /dev/stdin), or a folder whose *.book files are read\n"
    "in name order. BOOK is written whole or not at all, so a book that is running can be\n"
    "rebuilt; it may not be one of the sources.\n"
    "The viewer program is PATH, else the marqelot found next to marqelot-book, then in the\n"
    "viewer/ folder of the build tree marqelot-book was built in, then on PATH.\n"
    "Errors and warnings are given as file:line:column; warnings do not stop the build,\n"
    "unless --werror is given: then they fail it as errors do.\n"
    "Options: -o BOOK, --output BOOK, --viewer PATH (also as --output=BOOK, --viewer=PATH),\n"
    "--werror.\n";
constexpr const char* kWatchHelp =
    "usage: marqelot-book watch SRC -o BOOK [--viewer PATH] [--werror]\n"
    "Builds BOOK from SRC as build does, then again each time a source file is saved, until\n"
    "Ctrl+C. Each build's result is one line on standard output, its messages go to standard\n"
    "error. A build that fails leaves the last good book in place; a viewer that has the book\n"
    "open keeps reading the book it opened.\n";
constexpr const char* kImportHelp =
    "usage: marqelot-book import FILE.md -o SRC\n"
    "Writes a book source (SRC, or standard output for -o -) from a CommonMark file with\n"
    "GitHub's tables, footnotes, strikethrough and task lists: a chapter for each heading,\n"
    "Sommaire from its table of contents (or from its headings), links between headings as\n"
    "links, footnotes as notes. Warnings (FILE.md:LINE) name what the book cannot show as\n"
    "written. Build the source with marqelot-book build.\n";
constexpr const char* kHelpSourceHelp =
    "usage: marqelot-book help-source [--into DOC]\n"
    "Writes the reference of the source's fields, markup and header tags (Markdown) to\n"
    "standard output, or into DOC in place of the reference it holds between its marker\n"
    "lines (docs/book-source.md).\n";
constexpr const char* kListHelp =
    "usage: marqelot-book list BOOK\nOne line per index entry: name, type, body position, "
    "text lines.\n";
constexpr const char* kDumpHelp =
    "usage: marqelot-book dump BOOK\nWrites the book's source to standard output; building "
    "it again gives the same book.\n";
constexpr const char* kVerifyHelp =
    "usage: marqelot-book verify BOOK\nChecks the signature, the index's size and order and "
    "every body's framing.\nExit status 0 for a sound book, 1 otherwise.\n";

// A wrong command line: what was wrong, and where to read how it goes. Exit status 2.
int Misuse(const std::string& command, const std::string& message) {
  std::cerr << "marqelot-book" << (command.empty() ? "" : " " + command) << ": " << message
            << "\n(marqelot-book " << (command.empty() ? "" : command + " ")
            << "--help tells how)\n";
  return 2;
}

// A failure with a file: its name and the reason. Exit status 1.
int Failure(const std::string& path, const std::string& message) {
  std::cerr << path << ": " << message << "\n";
  return 1;
}

bool WantsHelp(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--help") != args.end() ||
         std::find(args.begin(), args.end(), "-h") != args.end();
}

struct BuildOptions {
  std::string source, output, viewer;
  bool werror = false;  // warnings fail the build
};

// The options of build (and watch), or the exit status of a wrong command line.
std::optional<int> ReadBuildOptions(const std::string& command,
                                    const std::vector<std::string>& args, BuildOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* value = nullptr;
    std::string inlineValue;
    bool hasInline = false;
    if (a == "--werror") {
      o.werror = true;
      continue;
    }
    if (a == "-o" || a == "--output") {
      value = &o.output;
    } else if (a == "--viewer") {
      value = &o.viewer;
    } else if (a.rfind("--output=", 0) == 0 || a.rfind("--viewer=", 0) == 0) {
      value = a[2] == 'o' ? &o.output : &o.viewer;
      inlineValue = a.substr(a.find('=') + 1);
      hasInline = true;
    } else if (a.size() > 2 && a.rfind("-o", 0) == 0 && a[2] != '-') {
      value = &o.output;
      inlineValue = a.substr(2);
      hasInline = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Misuse(command, "unknown option " + a);
    } else if (o.source.empty()) {
      o.source = a;
      continue;
    } else {
      return Misuse(command, "one source only: " + o.source + " is the source, then " + a);
    }
    if (!hasInline) {
      if (i + 1 >= args.size()) return Misuse(command, a + " needs a file name after it");
      inlineValue = args[++i];
    }
    if (inlineValue.empty()) return Misuse(command, a + " needs a file name");
    *value = inlineValue;
  }
  if (o.source.empty()) return Misuse(command, "no source given");
  if (o.output.empty()) return Misuse(command, "no book given: name it with -o BOOK");
  return std::nullopt;
}

// The source files: SRC itself, or a folder's *.book files in name order.
std::optional<int> SourcePaths(const std::string& source, std::vector<std::string>& paths) {
  if (!host::IsDirectory(source)) {
    paths.push_back(source);
    return std::nullopt;
  }
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(source, ec))
    if (item.path().extension() == ".book") paths.push_back(item.path().string());
  if (ec) return Failure(source, "cannot read this folder: " + ec.message());
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) return Failure(source, "no *.book files in this folder");
  return std::nullopt;
}

// Refused before anything is read or written: a book that would replace one of its sources.
std::optional<int> CheckOutput(const std::string& output, const std::vector<std::string>& paths) {
  if (host::IsDirectory(output)) return Failure(output, "is a directory, not a book to write");
  const std::optional<host::FileId> out = host::IdentityOf(output);
  if (!out) return std::nullopt;
  for (const std::string& path : paths) {
    if (host::IdentityOf(path) == out)
      return Failure(output, "is the source " + path +
                                 " (the same file): the book would replace it; give another -o");
  }
  return std::nullopt;
}

// The viewer's image, checked to be a marqelot viewer, with any book it carried removed.
std::optional<int> ReadViewer(const std::string& viewer, std::vector<std::uint8_t>& image) {
  host::ReadResult read = host::ReadWhole(viewer, host::kMaxProgramBytes);
  if (!read.error.empty()) {
    return Failure(
        viewer, "cannot read the viewer program: " + read.error + " (give it with --viewer PATH)");
  }
  image = std::move(read.bytes);
  container::MemorySource source(image);
  const std::uint32_t start = container::DocumentStart(source);
  const std::span<const std::uint8_t> program(image.data(),
                                              std::min<std::size_t>(start, image.size()));
  if (!container::HoldsViewerMarker(program)) {
    return Failure(viewer,
                   "not a marqelot viewer (it carries no viewer marker): a book is made from the "
                   "marqelot program; give it with --viewer PATH");
  }
  if (start > image.size())
    return Failure(viewer, "its header puts the image's end past the file's end");
  // A viewer that already carries a book keeps only its image.
  image.resize(start);
  return std::nullopt;
}

// One build: the source read and checked, its messages printed, the book written.
book::BuildOutcome BuildBook(const BuildOptions& o, const char* self) {
  book::BuildOutcome outcome;
  const auto fail = [&](int status) {
    outcome.status = status;
    return outcome;
  };
  std::vector<std::string> paths;
  if (std::optional<int> code = SourcePaths(o.source, paths)) return fail(*code);
  if (std::optional<int> code = CheckOutput(o.output, paths)) return fail(*code);
  std::vector<book::SourceFile> files;
  for (const std::string& path : paths) {
    host::TextReadResult read = host::ReadWholeText(path, host::kMaxSourceBytes);
    if (!read.error.empty()) {
      outcome.failure = path + " cannot be read";
      return fail(Failure(path, "cannot read: " + read.error));
    }
    files.push_back({path, std::move(read.text)});
  }
  // The book holds all it needs of the source: each file is released once it is read.
  const book::ParseResult parsed = book::ParseSource(std::move(files));
  for (const book::Diagnostic& d : parsed.diagnostics) {
    std::cerr << d.ToString() << "\n";
    ++(d.error ? outcome.errors : outcome.warnings);
  }
  outcome.chapters = parsed.book.chapters.size();
  if (!parsed.Ok()) return fail(1);
  if (o.werror && outcome.warnings != 0) {
    std::cerr << "marqelot-book: " << outcome.warnings << " warning"
              << (outcome.warnings == 1 ? "" : "s") << " and --werror: no book written\n";
    outcome.warningsRefused = true;
    return fail(1);
  }
  std::string viewer = o.viewer;
  if (viewer.empty()) {
    const host::FoundViewer found = host::FindViewer(self);
    if (found.path.empty()) {
      std::string tried;
      for (const std::string& t : found.tried) tried += "\n  " + t;
      std::cerr << "marqelot-book build: no viewer program found; give it with --viewer PATH. "
                   "Looked for:"
                << tried << "\n";
      outcome.failure = "no viewer program found";
      return fail(1);
    }
    viewer = found.path;
  }
  std::vector<std::uint8_t> image;
  if (std::optional<int> code = ReadViewer(viewer, image)) {
    outcome.failure = "the viewer program " + viewer + " is refused";
    return fail(*code);
  }
  // A native viewer carries the document in its document section, which strip keeps; a DOS
  // image behind its load image. Either way the book is assembled once, in one buffer.
  if (book::TakesDocumentSection(image)) {
    if (std::string error = book::PutDocumentSection(parsed.book, image); !error.empty()) {
      outcome.failure = "the viewer program " + viewer + " cannot take the document section";
      return fail(Failure(viewer, "cannot take the document section: " + error));
    }
  } else {
    book::AppendDocument(parsed.book, static_cast<std::uint32_t>(image.size()), image);
  }
  if (std::string error = host::WriteAtomically(o.output, image); !error.empty()) {
    outcome.failure = "cannot write " + o.output + ": " + error;
    return fail(Failure(o.output, "cannot write: " + error));
  }
  return outcome;
}

int Build(const std::vector<std::string>& args, const char* self) {
  if (WantsHelp(args)) {
    std::cout << kBuildHelp;
    return 0;
  }
  BuildOptions o;
  if (std::optional<int> code = ReadBuildOptions("build", args, o)) return *code;
  return BuildBook(o, self).status;
}

int Watch(const std::vector<std::string>& args, const char* self) {
  if (WantsHelp(args)) {
    std::cout << kWatchHelp;
    return 0;
  }
  BuildOptions o;
  if (std::optional<int> code = ReadBuildOptions("watch", args, o)) return *code;
  if (!host::IsDirectory(o.source) && !fs::is_regular_file(o.source))
    return Failure(o.source, "watch needs a source file or folder (not a pipe or a device)");
  return book::Watch(
      o.source, o.output, [&] { return BuildBook(o, self); }, std::cout);
}

int Import(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << kImportHelp;
    return 0;
  }
  std::string input, output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) return Misuse("import", a + " needs a file name after it");
      output = args[++i];
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
    } else if (a.size() > 1 && a[0] == '-') {
      return Misuse("import", "unknown option " + a);
    } else if (input.empty()) {
      input = a;
    } else {
      return Misuse("import", "one Markdown file only: " + input + ", then " + a);
    }
  }
  if (input.empty()) return Misuse("import", "no Markdown file given");
  if (output.empty())
    return Misuse("import", "no source given: name it with -o SRC (- for standard output)");
  if (output != "-" && host::IdentityOf(output) &&
      host::IdentityOf(output) == host::IdentityOf(input))
    return Failure(output, "is the Markdown file itself: the source would replace it");
  host::TextReadResult read = host::ReadWholeText(input, host::kMaxSourceBytes);
  if (!read.error.empty()) return Failure(input, "cannot read: " + read.error);
  const book::ImportResult imported =
      book::ImportMarkdown(read.text, fs::path(input).filename().string());
  for (const book::ImportWarning& w : imported.warnings)
    std::cerr << input << (w.line > 0 ? ":" + std::to_string(w.line) : "")
              << ": warning: " << w.message << "\n";
  if (output == "-") {
    std::cout << imported.source;
    return 0;
  }
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(imported.source.data()), imported.source.size());
  if (std::string error = host::WriteAtomically(output, bytes, false); !error.empty())
    return Failure(output, "cannot write: " + error);
  return 0;
}

int HelpSource(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::cout << kHelpSourceHelp;
    return 0;
  }
  if (args.empty()) {
    std::cout << book::SourceReference();
    return 0;
  }
  if (args.size() != 2 || args[0] != "--into")
    return Misuse("help-source", "expected --into DOC or nothing");
  const std::string& doc = args[1];
  host::TextReadResult read = host::ReadWholeText(doc, host::kMaxSourceBytes);
  if (!read.error.empty()) return Failure(doc, "cannot read: " + read.error);
  const std::optional<std::string> updated =
      book::WithReference(read.text, book::SourceReference());
  if (!updated)
    return Failure(doc, "holds no reference between the marker lines \"" +
                            std::string(book::kReferenceBegin) + "\" and \"" +
                            std::string(book::kReferenceEnd) + "\"");
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(updated->data()),
                                            updated->size());
  if (std::string error = host::WriteAtomically(doc, bytes, false); !error.empty())
    return Failure(doc, "cannot write: " + error);
  return 0;
}

// The one book of list, dump and verify, decoded; or the exit status.
std::optional<int> WithBook(const std::string& command, const std::vector<std::string>& args,
                            const char* help, book::Decoded& decoded) {
  if (WantsHelp(args)) {
    std::cout << help;
    return 0;
  }
  for (const std::string& a : args)
    if (a.size() > 1 && a[0] == '-') return Misuse(command, "unknown option " + a);
  if (args.empty()) return Misuse(command, "no book given");
  if (args.size() > 1) return Misuse(command, "one book only, not " + std::to_string(args.size()));
  host::ReadResult read = host::ReadWhole(args[0], host::kMaxProgramBytes);
  if (!read.error.empty()) return Failure(args[0], "cannot read: " + read.error);
  decoded = book::DecodeBook(read.bytes);
  return std::nullopt;
}

void ShowProblems(const std::string& path, const book::Decoded& d) {
  for (const std::string& problem : d.problems) std::cerr << path << ": " << problem << "\n";
}

int Verify(const std::vector<std::string>& args) {
  book::Decoded d;
  if (std::optional<int> code = WithBook("verify", args, kVerifyHelp, d)) return *code;
  ShowProblems(args[0], d);
  if (!d.problems.empty()) return 1;
  std::cout << args[0] << ": sound book, " << d.index.size() << " chapters\n";
  return 0;
}

int List(const std::vector<std::string>& args) {
  book::Decoded d;
  if (std::optional<int> code = WithBook("list", args, kListHelp, d)) return *code;
  ShowProblems(args[0], d);
  for (const container::ChapterEntry& e : d.index) {
    std::uint32_t lines = 0;
    for (std::size_t c = 0; c < d.book.chapters.size(); ++c)
      if (d.book.chapters[c].entry.name == e.name) lines = d.textLines[c];
    // Padded by characters (one byte each in code page 437), not by UTF-8 bytes.
    const std::string name = container::TrimmedName(e.name);
    std::cout << cp437::ToUtf8(name) << std::string(name.size() < 21 ? 21 - name.size() : 1, ' ')
              << static_cast<char>(e.type) << " " << e.bodyPosition << " " << lines << "\n";
  }
  return d.problems.empty() ? 0 : 1;
}

int Dump(const std::vector<std::string>& args) {
  book::Decoded d;
  if (std::optional<int> code = WithBook("dump", args, kDumpHelp, d)) return *code;
  ShowProblems(args[0], d);
  if (!d.problems.empty()) {
    std::cerr << args[0] << ": a damaged book cannot be dumped exactly\n";
    return 1;
  }
  std::cout << book::FormatSource(d.book);
  return 0;
}

// The command the arguments name, run; its exit status.
int RunCommand(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "marqelot-book " MARQELOT_VERSION "\n"
              << "books for the viewer " << container::kVersionText << " ("
              << container::ExpectedSignature() << ")\n"
              << "Copyright (c) The MARQELOT developers; MIT licence (the file LICENSE).\n";
    return 0;
  }
  if (command == "build") return Build(args, argv[0]);
  if (command == "watch") return Watch(args, argv[0]);
  if (command == "import") return Import(args);
  if (command == "help-source") return HelpSource(args);
  if (command == "list") return List(args);
  if (command == "dump") return Dump(args);
  if (command == "verify") return Verify(args);
  if (command == "export") return book::RunExport(args);
  return Misuse("", (command[0] == '-' ? "unknown option " : "unknown command ") + command);
}

}  // namespace

int main(int argc, char** argv) {
  const int status = RunCommand(argc, argv);
  // What a command printed is its result: output that could not be written or closed (a
  // full disk, a closed pipe) is a failure, as it is for cat, whatever the command itself
  // found. A message that could not reach standard error is one too, though nothing can say
  // so any more.
  std::cout.flush();
  const bool written = static_cast<bool>(std::cout) && std::fclose(stdout) == 0;
  if (!written) {
    const int error = errno;
    std::cerr << "marqelot-book: cannot write the output: " << std::strerror(error) << "\n";
  }
  std::cerr.flush();
  if (!std::cerr) return status == 0 ? 1 : status;
  if (!written) return status == 0 ? 1 : status;
  return status;
}
