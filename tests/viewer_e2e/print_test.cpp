// Printing the chapter on screen in the real viewer (Alt+P): the destination dialog, the file
// name's input box, the bytes that reach a file or a port, the error boxes, and the screen
// given back; a script's print jobs, and where the bare viewer lets them go.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/param_names.h"
#include "tests/support/watchdog.h"
#include "viewer_run.h"

namespace viewer::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCrLf = "\r\n";
const std::string kRule = std::string(78, '\xC4') + "\r\n";

struct ChapterTags {
  std::string previous;  // ≡PDT
  std::string next;      // ≡SVT
  int pageLength = 0;    // ≡NBL, 0 for none
};

// "Sommaire" and "Introduction", the chapter the viewer opens, whose text is `lines`.
std::string PrintBook(const std::vector<std::string>& lines, const ChapterTags& tags = {}) {
  std::string source = "@chapter Sommaire\n|Le sommaire.\n@chapter Introduction\n";
  source += "≡TIT Essai\n≡AUT Moi\n≡DAT 01/02/93\n";
  if (!tags.previous.empty()) source += "≡PDT " + tags.previous + "\n";
  if (!tags.next.empty()) source += "≡SVT " + tags.next + "\n";
  if (tags.pageLength != 0) source += "≡NBL " + std::to_string(tags.pageLength) + "\n";
  for (const std::string& line : lines) source += "|" + line + "\n";
  return source;
}

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    char text[24];
    std::snprintf(text, sizeof text, "Ligne %03d", i);
    lines.push_back(text);
  }
  return lines;
}

// The page header of the book's "Introduction", as printed.
std::string Header() {
  std::string title = " Titre  : Essai";
  title.resize(80, ' ');
  std::string author = " Auteur : Moi";
  author.resize(59, ' ');
  return title + "\r\n" + author + " Date : 01/02/93\r\n" + kRule + "\r\n";
}

std::string Footer(const ChapterTags& tags, int page) {
  std::string names;
  // Chapter names are kept blank-padded to their 20 places.
  const auto padded = [](std::string name) { return name.resize(20, ' '), name; };
  if (!tags.previous.empty()) names += "Chp - : " + padded(tags.previous);
  if (!tags.next.empty()) names += " Chp + : " + padded(tags.next);
  char number[16];
  std::snprintf(number, sizeof number, "%6d", page);
  return "\r\n" + kRule + names + "      Page : " + number + "\r\n\f\r\n";
}

// The whole job for `printed` lines (as they are printed) with `perPage` chapter lines a page.
std::string Job(const std::vector<std::string>& printed, const ChapterTags& tags, int perPage) {
  std::string job;
  int page = 1;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (i % perPage == 0) {
      if (i != 0) job += Footer(tags, page++);
      job += Header();
    }
    job += printed[i] + std::string(kCrLf);
  }
  return job + "\f\r\n";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool Shows(ViewerRun& run, std::string_view text) {
  return run.Screen().find(text) != std::string::npos;
}

constexpr std::string_view kProgressTitle = "Appuyez sur une touche pour interrompre";

// The job tests the keyboard after every piece it sends, and a run of tests that find nothing
// hands the turn to the test as a wait for input would: let it go on until the progress
// window has gone.
void FinishJob(ViewerRun& run) {
  for (int turns = 0; turns < 10000 && Shows(run, kProgressTitle) && !Shows(run, "<\u2518");
       ++turns) {
    run.Run();
  }
}

// Alt+P, "[D]isque", the name typed, Enter: the job runs to its end or to its error box.
void PrintToFile(ViewerRun& run, std::string_view name) {
  run.Press(keys::kAltP);
  run.Press(keys::Char('D'));
  run.Type(name);
  run.Press(keys::kEnter);
  FinishJob(run);
}

TEST(Print, DestinationDialogAndInputBoxAsLaidOut) {
  ViewerRun run(PrintBook(NumberedLines(3)));
  const std::string page = run.Screen();
  run.Press(keys::kAltP);
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(11, 17), "print_destination"));
  run.Press(keys::Char('D'));
  run.Type("SORTIE.TXT");
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(11, 21), "print_file_name"));
  run.Press(keys::kEsc);
  EXPECT_EQ(run.Screen(), page) << "Esc in the input box prints nothing and gives the page back";
  EXPECT_FALSE(fs::exists(run.Directory() / "SORTIE.TXT"));
}

TEST(Print, DialogCancelledByAnyOtherKeyPrintsNothing) {
  platform::MachineSettings settings;
  settings.devices["LPT1"] = platform::DeviceConnection{};
  ViewerRun run(std::string_view(PrintBook(NumberedLines(3))), settings);
  const std::string page = run.Screen();
  run.Press(keys::kAltP);
  run.Press(keys::Char('X'));
  EXPECT_EQ(run.Screen(), page);
  EXPECT_EQ(run.Machine().Dos().DeviceOutput("LPT1"), "");
}

TEST(Print, AChapterMarkedNotPrintableIgnoresAltP) {
  ViewerRun run(
      "@chapter Sommaire\n|Le sommaire.\n@chapter Introduction\nprint: 0\n|Pas pour "
      "l'imprimante.\n");
  const std::string page = run.Screen();
  run.Press(keys::kAltP);
  EXPECT_EQ(run.Screen(), page);
  EXPECT_FALSE(Shows(run, "Choix du p\u00e9riph\u00e9rique de sortie"));
}

TEST(Print, HundredLinesMakeTwoPagesOfTheDefaultLength) {
  const ChapterTags tags{"Avant", "Apres", 0};
  ViewerRun run(PrintBook(NumberedLines(100), tags));
  const std::string page = run.Screen();
  PrintToFile(run, "SORTIE.TXT");
  const std::string printed = ReadFile(run.Directory() / "SORTIE.TXT");
  const std::string expected = Job(NumberedLines(100), tags, 59);
  EXPECT_EQ(printed, expected);
  // Page 2 starts with the empty line behind the form feed, then the header.
  EXPECT_NE(printed.find("Chp - : Avant                Chp + : Apres                     Page :"
                         "      1\r\n\f\r\n" +
                         Header() + "Ligne 060\r\n"),
            std::string::npos);
  EXPECT_EQ(run.Screen(), page) << "the page comes back after the job";
}

struct PageLengthCase {
  std::string name;
  int pageLength;
  int linesPerPage;  // chapter lines between header and footer
};

class PrintPageLength : public ::testing::TestWithParam<PageLengthCase> {};

TEST_P(PrintPageLength, SetsTheChapterLinesOfAPage) {
  const PageLengthCase& c = GetParam();
  const ChapterTags tags{"", "", c.pageLength};
  ViewerRun run(PrintBook(NumberedLines(70), tags));
  PrintToFile(run, "SORTIE.TXT");
  EXPECT_EQ(ReadFile(run.Directory() / "SORTIE.TXT"), Job(NumberedLines(70), tags, c.linesPerPage));
}

INSTANTIATE_TEST_SUITE_P(Lengths, PrintPageLength,
                         ::testing::Values(PageLengthCase{"twenty gives seventeen", 20, 13},
                                           PageLengthCase{"eleven is the shortest", 11, 4},
                                           PageLengthCase{"ten falls back to 66", 10, 59},
                                           PageLengthCase{"254 is the longest", 254, 247},
                                           PageLengthCase{"255 falls back to 66", 255, 59}),
                         marqelot_test::RowNamedBy<&PageLengthCase::name>());

TEST(Print, LinesLoseTheirMarkupAndKeepTheirLength) {
  const std::string longLine(150, 'x');
  ViewerRun run(PrintBook({"Rouge \\a{4F}ici\\a{1E} fin", "Voir \\(Sommaire\\) ou \\(Index\\).",
                           "a\\tb", "\\r{5}- \\r{3}\\(", "\u00e9t\u00e9 \u2500", longLine}));
  PrintToFile(run, "SORTIE.TXT");
  const std::vector<std::string> printed = {
      "Rouge ici fin", "Voir {Sommaire} ou {Index}.", "a b", "----- {{{", "\x82t\x82 \xC4",
      longLine};
  EXPECT_EQ(ReadFile(run.Directory() / "SORTIE.TXT"), Job(printed, {}, 59));
}

TEST(Print, FooterNamesOnlyTheChaptersThatAreSet) {
  for (const ChapterTags& tags :
       {ChapterTags{"", "", 14}, ChapterTags{"Avant", "", 14}, ChapterTags{"", "Apres", 14}}) {
    ViewerRun run(PrintBook(NumberedLines(12), tags));
    PrintToFile(run, "SORTIE.TXT");
    EXPECT_EQ(ReadFile(run.Directory() / "SORTIE.TXT"), Job(NumberedLines(12), tags, 7))
        << tags.previous << "/" << tags.next;
  }
}

TEST(Print, JobsAreAppendedToWhatTheFileHolds) {
  ViewerRun run(PrintBook(NumberedLines(5)));
  WriteFile(run.Directory() / "SORTIE.TXT", "D\x82j\x85 l\x85\r\n");
  PrintToFile(run, "SORTIE.TXT");
  PrintToFile(run, "sortie.txt");
  const std::string job = Job(NumberedLines(5), {}, 59);
  EXPECT_EQ(ReadFile(run.Directory() / "SORTIE.TXT"), "D\x82j\x85 l\x85\r\n" + job + job);
}

TEST(Print, PortsGetTheJobFromTheirStart) {
  for (const std::string_view port : {"COM1", "LPT2"}) {
    platform::MachineSettings settings;
    settings.devices[std::string(port)] = platform::DeviceConnection{};
    ViewerRun run(std::string_view(PrintBook(NumberedLines(5))), settings);
    PrintToFile(run, port);
    EXPECT_EQ(run.Machine().Dos().DeviceOutput(port), Job(NumberedLines(5), {}, 59)) << port;
  }
}

TEST(Print, ThePrinterChoiceWritesToPrn) {
  platform::MachineSettings settings;
  settings.devices["LPT1"] = platform::DeviceConnection{};
  ViewerRun run(std::string_view(PrintBook(NumberedLines(5))), settings);
  run.Press(keys::kAltP);
  run.Press(keys::Char('i'));
  FinishJob(run);
  EXPECT_EQ(run.Machine().Dos().DeviceOutput("LPT1"), Job(NumberedLines(5), {}, 59));
}

TEST(Print, AKeyStopsTheJobAfterTheLineBeingWritten) {
  ViewerRun run(PrintBook(NumberedLines(2000)));
  const std::string before = "Un travail d'avant.\r\n\f\r\n";
  WriteFile(run.Directory() / "SORTIE.TXT", before);
  const std::string page = run.Screen();
  run.Press(keys::kAltP);
  run.Press(keys::Char('D'));
  run.Type("SORTIE.TXT");
  // Late enough to come after the keyboard is emptied at the job's start (the dialog's screen
  // copies take ~180 ms of emulated time), early enough for the 2,000-line job (~200 ms more).
  run.PressLater(keys::Char('q'), 250);
  run.Press(keys::kEnter);
  FinishJob(run);
  ASSERT_TRUE(Shows(run, "Abandon Utilisateur."))
      << run.Screen() << ReadFile(run.Directory() / "SORTIE.TXT").size();
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(9, 18), "print_stopped"));
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), page);

  const std::string file = ReadFile(run.Directory() / "SORTIE.TXT");
  ASSERT_EQ(file.substr(0, before.size()), before) << "the stopped job keeps what was there";
  const std::string printed = file.substr(before.size());
  const std::string whole = Job(NumberedLines(2000), {}, 59);
  ASSERT_GT(printed.size(), Header().size() + 3);
  ASSERT_LT(printed.size(), whole.size());
  // What went out is the start of the whole job up to the end of a piece, then the form feed.
  const std::string sent = printed.substr(0, printed.size() - 3);
  EXPECT_EQ(printed.substr(sent.size()), "\f\r\n");
  EXPECT_EQ(whole.compare(0, sent.size(), sent), 0);
  EXPECT_EQ(sent.substr(sent.size() - 2), "\r\n");
}

TEST(Print, AMissingDirectoryGivesTheOpeningErrorAndWritesNothing) {
  ViewerRun run(PrintBook(NumberedLines(5)));
  const std::string page = run.Screen();
  PrintToFile(run, "PASLA\\SORTIE.TXT");
  ASSERT_TRUE(Shows(run, "Imprimante non pr\u00eate ou nom de fichier incorrect.")) << run.Screen();
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(10, 14), "print_cannot_open"));
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), page);
  EXPECT_FALSE(fs::exists(run.Directory() / "PASLA"));
}

TEST(Print, AFullDeviceIsAWriteErrorNeverASuccess) {
  platform::MachineSettings settings;
  settings.devices["LPT1"] = platform::DeviceConnection::DeviceFile("/dev/full");
  ViewerRun run(std::string_view(PrintBook(NumberedLines(5))), settings);
  const std::string page = run.Screen();
  run.Press(keys::kAltP);
  run.Press(keys::Char('I'));
  FinishJob(run);
  // The device's critical error comes first; whatever it is answered, the job is a failure.
  for (int i = 0; i < 4 && !Shows(run, "Probl\u00e8me en impression - abandon."); ++i)
    run.Press(keys::kEnter);
  ASSERT_TRUE(Shows(run, "Probl\u00e8me en impression - abandon.")) << run.Screen();
  EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(10, 14), "print_write_failed"));
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), page);
}

// A file job's lines reach the host in large writes: a job of any length arrives whole at its
// end, and one that the host stops taking (a full disk, here the size a process may write) is
// the write error, reported by the write during which the lines went out or by the job's end,
// the file holding the job's start.
struct FileJobCase {
  const char* name;
  int lines;
  rlim_t room;  // RLIM_INFINITY: no limit
};

class PrintFileJob : public ::testing::TestWithParam<FileJobCase> {};

TEST_P(PrintFileJob, ArrivesWholeOrEndsInTheWriteError) {
  const FileJobCase& c = GetParam();
  ViewerRun run(PrintBook(NumberedLines(c.lines)));
  {
    const marqelot_test::FileSizeLimit limit(c.room);
    PrintToFile(run, "SORTIE.TXT");
  }
  const std::string whole = Job(NumberedLines(c.lines), {}, 59);
  const std::string file = ReadFile(run.Directory() / "SORTIE.TXT");
  if (c.room == RLIM_INFINITY) {
    EXPECT_FALSE(Shows(run, "Probl\u00e8me en impression - abandon.")) << run.Screen();
    EXPECT_EQ(file, whole);
    return;
  }
  ASSERT_TRUE(Shows(run, "Probl\u00e8me en impression - abandon.")) << run.Screen();
  EXPECT_EQ(file, whole.substr(0, c.room));
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrintFileJob,
                         ::testing::Values(FileJobCase{"Short", 300, RLIM_INFINITY},
                                           FileJobCase{"LongerThanASend", 4000, RLIM_INFINITY},
                                           FileJobCase{"NoRoomForItsEnd", 300, 3000},
                                           FileJobCase{"NoRoomInTheMiddle", 4000, 20'000}),
                         marqelot_test::RowNamedBy<&FileJobCase::name>());

// A book whose Introduction is the script `lines`, with "Annexe" to print (one line, the
// header of Job) and "Sommaire" to go back to when the script ends.
std::string ScriptLinesBook(const std::vector<std::string>& lines) {
  std::string source =
      "@chapter Sommaire\n|Ceci est Sommaire.\n"
      "@chapter Annexe\n\u2261TIT Essai\n\u2261AUT Moi\n\u2261DAT 01/02/93\n|Ligne 001\n"
      "@chapter Introduction\ntype: E\n";
  for (const std::string& line : lines) source += "|" + line + "\n";
  return source;
}

// A script that sets the destination and prints "Annexe", then writes "suite" and pauses.
std::string ScriptPrintBook(std::string_view destination) {
  return ScriptLinesBook({"CLS 7", "DESTPRN " + std::string(destination), "IMPRIME Annexe",
                          "ECRIT 1 1 7 suite", "PAUSE"});
}

TEST(Print, AScriptPrintsToItsDestinationWithoutTheDialogAndGoesOn) {
  ViewerRun run(ScriptPrintBook("SORTIE.TXT"));
  FinishJob(run);
  EXPECT_EQ(ReadFile(run.Directory() / "SORTIE.TXT"), Job({"Ligne 001"}, {}, 59));
  EXPECT_EQ(run.Row(1).substr(0, 5), "suite") << run.Screen();
}

TEST(Print, AFailedScriptJobStopsTheScript) {
  ViewerRun run(ScriptPrintBook("PASLA\\\\SORTIE.TXT"));
  FinishJob(run);
  ASSERT_TRUE(Shows(run, "Imprimante non pr\u00eate ou nom de fichier incorrect.")) << run.Screen();
  run.Press(keys::kEnter);
  // The rest of the script, its pause included, does not run: the viewer is back at once.
  EXPECT_FALSE(Shows(run, "suite")) << run.Screen();
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
}

// The bare viewer reading a book (host programs off) against the same book run as itself.
// Every host file lies in a temporary folder of the test; DOS's current directory is two
// folders below it, so that "..\..\X" names a file of the folder itself.
class BookChosenDestination : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marqelot-dest-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "A" / "B");
    WriteFile(root_ / "KEEP.TXT", kKept);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  platform::MachineSettings Settings(bool bookRunAsItself) const {
    platform::MachineSettings settings;
    settings.hostPrograms = bookRunAsItself;
    settings.currentDirectory = (root_ / "A" / "B").string();
    settings.devices["LPT1"] = platform::DeviceConnection{};
    settings.devices["COM1"] = platform::DeviceConnection{};
    return settings;
  }
  // Every file and folder under the test's folder, with the bytes of each file.
  std::map<fs::path, std::string> Files() const {
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
      files[entry.path()] = entry.is_regular_file() ? ReadFile(entry.path()) : "(folder)";
    }
    return files;
  }

  static constexpr std::string_view kKept = "export PS1=avant\n";
  fs::path root_;
};

struct DestinationCase {
  std::string name;
  std::string destination;  // "{}" stands for the test's folder, as a DOS path
  std::string hostFile;     // where the job goes when the book runs itself, under the folder
  std::string device;       // or the device that receives it
};

const DestinationCase kBookDestinations[] = {
    {"an absolute path to a file that exists", "{}\\KEEP.TXT", "KEEP.TXT", ""},
    {"an absolute path to a new file", "{}\\NOUVEAU.TXT", "NOUVEAU.TXT", ""},
    {"a path up from the current directory", "..\\..\\X", "X", ""},
    {"a file of the current directory", "SORTIE.TXT", "A/B/SORTIE.TXT", ""},
    {"PRN", "PRN", "", "LPT1"},
    {"LPT1", "LPT1", "", "LPT1"},
    {"COM1", "COM1", "", "COM1"},
    // A host device by its path; only the bare viewer's refusal is this test's: what DOS
    // does with the device when the book runs itself is not.
    {"a device file of the host", "C:\\DEV\\NULL", "", ""},
};

std::string WithFolder(std::string destination, const fs::path& root) {
  const std::size_t at = destination.find("{}");
  if (at != std::string::npos) destination.replace(at, 2, platform::DosPathFor(root));
  return destination;
}

// The book whose script prints to `destination`, its backslashes written as the source's
// escape.
std::string ScriptPrintBookTo(const std::string& destination) {
  std::string escaped;
  for (const char c : destination) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return ScriptPrintBook(escaped);
}

// A destination that a script names is refused in the bare viewer before anything is opened:
// the report box of a refused script line says why and how to run the book itself, then the
// script has ended as after any failed job; no file of the test's folder changed or appeared,
// no device received a byte.
TEST_F(BookChosenDestination, TheBareViewerRefusesIt) {
  for (const DestinationCase& c : kBookDestinations) {
    SCOPED_TRACE(c.name);
    const std::string destination = WithFolder(c.destination, root_);
    ASSERT_LE(destination.size(), 65u) << "DESTPRN keeps 65 characters";
    const std::map<fs::path, std::string> before = Files();
    ViewerRun run(std::string_view(ScriptPrintBookTo(destination)), Settings(false));
    FinishJob(run);
    EXPECT_TRUE(MatchesGolden(run.RowsWithAttributes(10, 14), "script_print_refused_on_host"));
    EXPECT_FALSE(Shows(run, "Probl\u00e8me en impression - abandon.")) << run.Screen();
    run.Press(keys::kEnter);
    EXPECT_FALSE(Shows(run, "suite")) << run.Screen();
    EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(run.Directory()), {}),
              std::vector<fs::path>{run.Directory() / "BOOK.EXE"});
    EXPECT_EQ(run.Machine().Dos().DeviceOutput("LPT1"), "");
    EXPECT_EQ(run.Machine().Dos().DeviceOutput("COM1"), "");
  }
}

// The same book run as itself prints there without asking, and the script goes on.
TEST_F(BookChosenDestination, TheBookRunAsItselfPrintsThere) {
  const std::string job = Job({"Ligne 001"}, {}, 59);
  for (const DestinationCase& c : kBookDestinations) {
    if (c.hostFile.empty() && c.device.empty()) continue;
    SCOPED_TRACE(c.name);
    ViewerRun run(std::string_view(ScriptPrintBookTo(WithFolder(c.destination, root_))),
                  Settings(true));
    FinishJob(run);
    EXPECT_EQ(run.Row(1).substr(0, 5), "suite") << run.Screen();
    if (!c.hostFile.empty()) {
      const std::string kept = c.hostFile == "KEEP.TXT" ? std::string(kKept) : "";
      EXPECT_EQ(ReadFile(root_ / c.hostFile), kept + job);
      WriteFile(root_ / "KEEP.TXT", kKept);
    } else {
      EXPECT_EQ(run.Machine().Dos().DeviceOutput(c.device), job);
    }
  }
}

// Where the reader answers, the bare viewer prints there: Alt+P to a file and to the printer.
TEST_F(BookChosenDestination, AltPInTheBareViewerPrintsWhereTheReaderAnswers) {
  const std::string job = Job(NumberedLines(5), {}, 59);
  {
    ViewerRun run(std::string_view(PrintBook(NumberedLines(5))), Settings(false));
    PrintToFile(run, "LU.TXT");
    EXPECT_EQ(ReadFile(root_ / "A" / "B" / "LU.TXT"), job);
  }
  {
    ViewerRun run(std::string_view(PrintBook(NumberedLines(5))), Settings(false));
    run.Press(keys::kAltP);
    run.Press(keys::Char('I'));
    FinishJob(run);
    EXPECT_EQ(run.Machine().Dos().DeviceOutput("LPT1"), job);
  }
}

// A script's IMPRIME without a destination opens the dialog; the file the reader answers takes
// that job and the next one that reuses it, until a DESTPRN names a destination of the
// book's, which is refused again.
TEST_F(BookChosenDestination, TheReadersAnswerHoldsForTheScriptUntilADestprn) {
  const std::string book =
      ScriptLinesBook({"CLS 7", "IMPRIME Annexe", "IMPRIME Annexe", "DESTPRN AUTRE.TXT",
                       "IMPRIME Annexe", "ECRIT 1 1 7 suite", "PAUSE"});
  ViewerRun run(std::string_view(book), Settings(false));
  ASSERT_TRUE(Shows(run, "Choix du p\u00e9riph\u00e9rique de sortie")) << run.Screen();
  run.Press(keys::Char('D'));
  run.Type("lu.txt");
  run.Press(keys::kEnter);
  FinishJob(run);
  ASSERT_TRUE(Shows(run, "ne d\u00e9cide pas o\u00f9 imprimer")) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_FALSE(Shows(run, "suite")) << run.Screen();
  EXPECT_TRUE(Shows(run, "Ceci est Sommaire.")) << run.Screen();
  const std::string job = Job({"Ligne 001"}, {}, 59);
  EXPECT_EQ(ReadFile(root_ / "A" / "B" / "LU.TXT"), job + job);
  EXPECT_FALSE(fs::exists(root_ / "A" / "B" / "AUTRE.TXT"));
}

// A host folder of the test's own for what a port's command writes (its pid, its output),
// made before the viewer's run and its directory.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "print_port_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// LPT1 plugged into `command`, with a device timeout short enough for a test.
platform::MachineSettings PrinterCommand(const std::string& command) {
  platform::MachineSettings settings;
  settings.devices["LPT1"] = platform::DeviceConnection::Pipe(command);
  settings.deviceTimeout = std::chrono::milliseconds(200);
  return settings;
}

// Alt+P, "[I]mprimante": the job goes to PRN, LPT1.
void PrintToPrinter(ViewerRun& run) {
  run.Press(keys::kAltP);
  run.Press(keys::Char('I'));
}

// Nothing is left of the command whose pid is `pid`: no process of its group, no zombie.
void ExpectCommandGone(pid_t pid) {
  ASSERT_GT(pid, 0) << "the command wrote no pid";
  errno = 0;
  EXPECT_EQ(::kill(-pid, 0), -1) << "its group still runs";
  EXPECT_EQ(errno, ESRCH);
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "its leader was not reaped";
  EXPECT_EQ(errno, ECHILD);
}

// Each blocked scenario ends after this, its command killed, so that the test fails.
constexpr std::chrono::milliseconds kBlocked{10'000};

TEST(Print, APrinterCommandThatNeverReadsEndsInTheWriteErrorBox) {
  const ScratchDir scratch;
  ViewerRun run(std::string_view(PrintBook(NumberedLines(2000))),
                PrinterCommand("echo $$ > '" + scratch / "pid" + "'; exec sleep 300"));
  const marqelot_test::Watchdog watchdog(kBlocked, marqelot_test::KillCommandOf(scratch / "pid"));
  const std::string page = run.Screen();
  PrintToPrinter(run);
  FinishJob(run);
  EXPECT_FALSE(watchdog.Fired()) << "the job was blocked";
  ASSERT_TRUE(Shows(run, "Probl\u00e8me en impression - abandon.")) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), page);
  ExpectCommandGone(marqelot_test::PidFromFile(scratch / "pid"));
}

// A command that stops reading, at once or after some of the job, breaks its pipe: the job's
// next send fails, and the job ends in the write error's box.
TEST(Print, APrinterCommandThatStopsReadingEndsInTheWriteErrorBox) {
  for (const char* command : {"exit 0", "head -c 10000 > /dev/null"}) {
    ViewerRun run(std::string_view(PrintBook(NumberedLines(2000))), PrinterCommand(command));
    const std::string page = run.Screen();
    PrintToPrinter(run);
    FinishJob(run);
    ASSERT_TRUE(Shows(run, "Probl\u00e8me en impression - abandon.")) << command << run.Screen();
    run.Press(keys::kEnter);
    EXPECT_EQ(run.Screen(), page) << command;
  }
}

TEST(Print, AKeyStopsAJobToASlowPrinterCommandAtOnce) {
  const ScratchDir scratch;
  // A printer that takes a line every 10 ms: the 2,000 lines would take half a minute.
  ViewerRun run(std::string_view(PrintBook(NumberedLines(2000))),
                PrinterCommand("echo $$ > '" + scratch / "pid" +
                               "'; while read -r line; do sleep 0.01; done"));
  const marqelot_test::Watchdog watchdog(kBlocked, marqelot_test::KillCommandOf(scratch / "pid"));
  const std::string page = run.Screen();
  run.Press(keys::kAltP);
  // After the keyboard is emptied at the job's start, while the job waits for the printer.
  run.PressLater(keys::Char('q'), 400);
  run.Press(keys::Char('I'));
  FinishJob(run);
  EXPECT_FALSE(watchdog.Fired()) << "the job was blocked";
  ASSERT_TRUE(Shows(run, "Abandon Utilisateur.")) << run.Screen();
  run.Press(keys::kEnter);
  // A key that came between two lines, not during a wait, leaves the job to end as any job
  // does: the command first reads what it was already sent, then the page comes back.
  EXPECT_TRUE(run.RunUntil([&] { return run.Screen() == page; })) << run.Screen();
  ExpectCommandGone(marqelot_test::PidFromFile(scratch / "pid"));
}

TEST(Print, AKeyWhileThePrinterCommandTakesItsTimeToEndStopsTheWait) {
  const ScratchDir scratch;
  const std::vector<std::string> lines = NumberedLines(50);
  const std::string job = Job(lines, {}, 59);
  // It reads the whole job, then does not end: only the key can end the wait.
  platform::MachineSettings settings = PrinterCommand(
      "echo $$ > '" + scratch / "pid" + "'; cat > '" + scratch / "out" + "'; exec sleep 300");
  settings.deviceTimeout = std::chrono::seconds(20);
  ViewerRun run(std::string_view(PrintBook(lines)), settings);
  const marqelot_test::Watchdog watchdog(kBlocked, marqelot_test::KillCommandOf(scratch / "pid"));
  const std::string page = run.Screen();
  PrintToPrinter(run);
  ASSERT_TRUE(run.RunUntil([&] { return ReadFile(scratch / "out") == job; }))
      << "the command did not get the job";
  run.Press(keys::Char('q'));
  FinishJob(run);
  EXPECT_FALSE(watchdog.Fired()) << "the job's end was blocked";
  ASSERT_TRUE(Shows(run, "Abandon Utilisateur.")) << run.Screen();
  run.Press(keys::kEnter);
  EXPECT_EQ(run.Screen(), page);
  ExpectCommandGone(marqelot_test::PidFromFile(scratch / "pid"));
}

TEST(Print, APortGivesTheSameBytesThroughACommandAsToAFile) {
  // More than a command's input holds at once, so that the job waits for the reader too.
  const std::vector<std::string> lines = NumberedLines(2000);
  const std::string job = Job(lines, {}, 59);
  const std::string before = "D\x82j\x85 l\x85\r\n";
  struct Case {
    const char* name;
    bool command;        // a command given the output file, else the file itself
    const char* prefix;  // the shell's redirection before the file's name
    bool keeps;          // what the file held before stays
  };
  const Case cases[] = {
      {"a command that writes the file", true, "cat > ", false},
      {"a command that appends to it", true, "cat >> ", true},
      {"the host file itself", false, "", true},
  };
  for (const Case& c : cases) {
    const ScratchDir scratch;
    const std::string output = scratch / "sortie.prn";
    WriteFile(output, before);
    platform::MachineSettings settings = PrinterCommand(std::string(c.prefix) + "'" + output + "'");
    if (!c.command) settings.devices["LPT1"] = platform::DeviceConnection{output};
    ViewerRun run(std::string_view(PrintBook(lines)), settings);
    PrintToPrinter(run);
    FinishJob(run);
    EXPECT_FALSE(Shows(run, "Probl\u00e8me en impression - abandon.")) << c.name;
    EXPECT_EQ(ReadFile(output), (c.keeps ? before : "") + job) << c.name;
  }
}

}  // namespace
}  // namespace viewer::testing
