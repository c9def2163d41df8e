// Alt+P on the sample book's introduction, on the terminal frontend in a private tmux server:
// "[D]isque" and a file name print the chapter into a host file of the viewer's directory;
// "[I]mprimante" hands the job to the spooler "lp" (here a stand-in on PATH that records its
// arguments and its input), and without any "lp" the job ends in the write error box. Each
// time the page comes back as it was. Skips when tmux is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/build_book.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using marqelot_test::ReadFile;
using marqelot_test::Settle;
using marqelot_test::TmuxInstalled;
using marqelot_test::TmuxServer;

// The introduction's first printed line: its title padded to 80 places, in code page 437.
std::string FirstLine() {
  std::string line = " Titre  : Bienvenue dans le livre d'exemple";
  line.resize(80, ' ');
  return line + "\r\n";
}

class SampleBookPrint : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    work_ = fs::temp_directory_path() / ("marqelot-print-tmux-" + std::to_string(::getpid()));
    fs::create_directories(work_ / "bin");
    book_ = (work_ / "livre").string();
    const std::string build = marqelot_test::BuildBookCommand(
        MARQELOT_BOOK_TOOL, MARQELOT_SAMPLE_DIR, book_, MARQELOT_VIEWER);
    ASSERT_TRUE(marqelot_test::BuildBook(build)) << build;
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // Starts the viewer in the work directory with `path` as its PATH, keeping no reading place.
  void Start(const std::string& path) {
    const std::string w = work_.string();
    server_ = std::make_unique<TmuxServer>("sh -c 'cd " + w +
                                           " && LANG=C.UTF-8 MARQELOT_STATE=off PATH=" + path +
                                           " " + book_ + "; echo VIEWER-EXIT=$?; sleep 60'");
    ASSERT_TRUE(server_->WaitForText("Bienvenue dans le livre d'exemple"));
    Settle();
    page_ = server_->Screen();
  }

  bool PageBack() {
    for (int i = 0; i < 100; ++i) {
      if (server_->Screen() == page_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // A stand-in spooler that keeps its arguments and its input, one pair of files per job.
  void WriteStandInSpooler() {
    const fs::path lp = work_ / "bin" / "lp";
    const std::string w = work_.string();
    // The job's text appears under its name only once it is whole.
    std::ofstream(lp) << "#!/bin/sh\n"
                         "n=$(ls " +
                             w +
                             "/job-*.args 2>/dev/null | wc -l)\n"
                             "echo \"$@\" > " +
                             w +
                             "/job-$n.args\n"
                             "cat > " +
                             w + "/job-$n.part && mv " + w + "/job-$n.part " + w + "/job-$n.text\n";
    ::chmod(lp.c_str(), 0755);
  }

  fs::path work_;
  std::string book_;
  std::unique_ptr<TmuxServer> server_;
  std::vector<std::string> page_;
};

TEST_F(SampleBookPrint, AltPDiskAndAFileNameWriteTheChapterIntoAFile) {
  Start("/usr/bin:/bin");
  server_->Tmux("send-keys M-p");
  ASSERT_TRUE(server_->WaitForText("Choix du p\u00e9riph\u00e9rique de sortie"));
  server_->Tmux("send-keys d");
  ASSERT_TRUE(server_->WaitForText("Fichier \u00e0 Cr\u00e9er ?"));
  server_->Tmux("send-keys sortie.txt Enter");
  // The introduction fits on one page: its only form feed is the one that ends the job.
  const fs::path printed = work_ / "SORTIE.TXT";
  for (int i = 0; i < 200 && ReadFile(printed).find('\f') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(PageBack()) << "the page comes back after the job";
  ASSERT_TRUE(fs::exists(printed));
  const std::string bytes = ReadFile(printed);
  EXPECT_EQ(bytes.substr(0, FirstLine().size()), FirstLine());
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\f\r\n");
  // The page's colour change and its run of "─" come out plain, in code page 437.
  EXPECT_NE(
      bytes.find("\xB0\xB1\xB2\xDB Les couleurs changent au fil de la ligne \xDB\xB2\xB1\xB0"),
      std::string::npos);
}

// A paste is one terminal write: 200 characters whose every one counts (pairs of a letter and
// Backspace, of which a lost Backspace leaves its letter in the field), then `text` and Enter.
// `text` has an even length.
std::string TwoHundredCharacters(const std::string& text) {
  std::string paste;
  for (int i = 0; paste.size() + text.size() < 200; ++i) {
    paste += static_cast<char>('a' + i % 26);
    paste += '\x7f';
  }
  EXPECT_EQ(paste.size() + text.size(), 200u);
  return paste + text + "\n";  // tmux pastes the line feed as Enter
}

void PasteIn(TmuxServer& server, const fs::path& work, const std::string& bytes) {
  const fs::path file = work / "paste";
  std::ofstream(file, std::ios::binary) << bytes;
  server.Tmux("load-buffer " + file.string());
  server.Tmux("paste-buffer -d");
}

TEST_F(SampleBookPrint, APasteOfTwoHundredCharactersReachesTheFileNameWhole) {
  Start("/usr/bin:/bin");
  server_->Tmux("send-keys M-p");
  ASSERT_TRUE(server_->WaitForText("Choix du p\u00e9riph\u00e9rique de sortie"));
  server_->Tmux("send-keys d");
  ASSERT_TRUE(server_->WaitForText("Fichier \u00e0 Cr\u00e9er ?"));
  PasteIn(*server_, work_, TwoHundredCharacters("colles.txt"));
  const fs::path printed = work_ / "COLLES.TXT";
  for (int i = 0; i < 200 && ReadFile(printed).find('\f') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(printed)) << "the name after 190 keys, and Enter after it";
  EXPECT_EQ(ReadFile(printed).substr(0, FirstLine().size()), FirstLine());
  EXPECT_TRUE(PageBack());
}

TEST_F(SampleBookPrint, APasteOfTwoHundredCharactersReachesTheFindBoxWhole) {
  Start("/usr/bin:/bin");
  server_->Tmux("send-keys C-f");
  ASSERT_TRUE(server_->WaitForText("Rechercher ?"));
  PasteIn(*server_, work_, TwoHundredCharacters("zorglubs"));
  // The query as the field held it: any key lost before it would show in the message.
  ASSERT_TRUE(server_->WaitForText("zorglubs introuvable dans ce chapitre"));
  for (const std::string& row : server_->Screen()) {
    const std::size_t at = row.find("zorglubs introuvable");
    if (at == std::string::npos) continue;
    ASSERT_GT(at, 0u);
    EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(row[at - 1]))) << row;
  }
}

TEST_F(SampleBookPrint, ThePrinterGoesToTheSpoolerAsOneUtf8JobPerPrint) {
  WriteStandInSpooler();
  Start((work_ / "bin").string() + ":/usr/bin:/bin");
  for (int job = 0; job < 2; ++job) {
    server_->Tmux("send-keys M-p");
    ASSERT_TRUE(server_->WaitForText("Choix du p\u00e9riph\u00e9rique de sortie"));
    server_->Tmux("send-keys i");
    EXPECT_TRUE(PageBack());
    Settle();
  }
  for (int i = 0; i < 50 && !fs::exists(work_ / "job-1.text"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(work_ / "job-0.text"));
  ASSERT_TRUE(fs::exists(work_ / "job-1.text"));
  EXPECT_FALSE(fs::exists(work_ / "job-2.text"));
  // Quiet, and titled after the viewer.
  EXPECT_EQ(ReadFile(work_ / "job-0.args"), "-s -t MARQELOT\n");
  const std::string text = ReadFile(work_ / "job-0.text");
  EXPECT_EQ(text, ReadFile(work_ / "job-1.text"));
  std::string title = " Titre  : Bienvenue dans le livre d'exemple";
  title.resize(80, ' ');
  EXPECT_EQ(text.substr(0, title.size()), title);
  EXPECT_NE(text.find(" Auteur : L'\u00e9quipe MARQELOT"), std::string::npos) << "UTF-8";
  EXPECT_NE(text.find("\u2500\u2500\u2500"), std::string::npos) << "the rule in UTF-8";
}

TEST_F(SampleBookPrint, WithoutASpoolerThePrinterChoiceEndsInTheWriteErrorBox) {
  Start((work_ / "bin").string());  // an empty directory: no "lp" anywhere
  server_->Tmux("send-keys M-p");
  ASSERT_TRUE(server_->WaitForText("Choix du p\u00e9riph\u00e9rique de sortie"));
  server_->Tmux("send-keys i");
  ASSERT_TRUE(server_->WaitForText("Probl\u00e8me en impression - abandon."));
  server_->Tmux("send-keys Enter");
  EXPECT_TRUE(PageBack());
}

}  // namespace
