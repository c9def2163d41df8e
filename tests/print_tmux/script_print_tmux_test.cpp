// A page script that prints to PRN, on the real binaries in a private tmux server, with a
// stand-in spooler "lp" first on PATH that records each start, its arguments and its input.
// The book run as itself (./LIVRE) hands the job to the spooler; the bare viewer reading the
// same book (marqelot LIVRE) refuses the destination the book named with the write error box
// and starts no spooler, up to its end. Skips when tmux is missing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/build_book.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using marqelot_test::ReadFile;
using marqelot_test::Settle;
using marqelot_test::TmuxInstalled;
using marqelot_test::TmuxServer;

// Introduction, the chapter the viewer opens, is the script: it names the printer, prints
// Annexe and goes on to write a line and pause; Sommaire comes when it ends.
constexpr std::string_view kSource = R"(@chapter Sommaire
|Ceci est Sommaire.
@chapter Annexe
=TIT Annexe
|Texte pour l'imprimante.
@chapter Introduction
type: E
|CLS 7
|DESTPRN PRN
|IMPRIME Annexe
|ECRIT 1 1 7 Suite du script
|PAUSE
)";

class ScriptPrintToPrn : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "marqelot-script-print-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
    fs::create_directories(work_ / "bin");
    std::ofstream(work_ / "livre.book") << kSource;
    const std::string build =
        marqelot_test::BuildBookCommand(MARQELOT_BOOK_TOOL, (work_ / "livre.book").string(),
                                        (work_ / "LIVRE").string(), MARQELOT_VIEWER);
    ASSERT_TRUE(marqelot_test::BuildBook(build)) << build;
    // Each start appends a line with its arguments, then its input, then an end line: the
    // record is empty as long as no spooler was started.
    const fs::path lp = work_ / "bin" / "lp";
    std::ofstream(lp) << "#!/bin/sh\n"
                         "echo \"lp $*\" >> " +
                             Record().string() +
                             "\n"
                             "cat >> " +
                             Record().string() +
                             "\n"
                             "echo '-- fin' >> " +
                             Record().string() + "\n";
    ::chmod(lp.c_str(), 0755);
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  fs::path Record() const { return work_ / "lp.record"; }

  // Runs `command` in the work directory, with the stand-in first on PATH and the reader's
  // state kept in the work directory; the exit code is shown when it ends.
  void Start(const std::string& command) {
    const std::string w = work_.string();
    server_ = std::make_unique<TmuxServer>(
        "sh -c 'cd " + w + " && LANG=C.UTF-8 XDG_STATE_HOME=" + w + "/state PATH=" + w +
        "/bin:/usr/bin:/bin " + command + "; echo VIEWER-EXIT=$?; sleep 60'");
  }

  // Alt+X and O, then waits for the viewer's end.
  bool Quit() {
    Settle();
    server_->Tmux("send-keys M-x");
    if (!server_->WaitForText("Voulez-vous quitter ?")) return false;
    server_->Tmux("send-keys O");
    return server_->WaitForText("VIEWER-EXIT=0");
  }

  fs::path work_;
  std::unique_ptr<TmuxServer> server_;
};

TEST_F(ScriptPrintToPrn, TheBookRunAsItselfHandsTheJobToTheSpooler) {
  Start("./LIVRE");
  ASSERT_TRUE(server_->WaitForText("Suite du script")) << server_->Tmux("capture-pane -p");
  for (int i = 0; i < 100 && ReadFile(Record()).find("-- fin") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string recorded = ReadFile(Record());
  EXPECT_EQ(recorded.substr(0, recorded.find('\n')), "lp -s -t MARQELOT");
  EXPECT_NE(recorded.find(" Titre  : Annexe"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("Texte pour l'imprimante."), std::string::npos) << recorded;
  Settle();
  server_->Tmux("send-keys Enter");
  EXPECT_TRUE(server_->WaitForText("Ceci est Sommaire."));
  EXPECT_TRUE(Quit());
}

TEST_F(ScriptPrintToPrn, TheBareViewerRefusesItAndStartsNoSpooler) {
  Start(std::string(MARQELOT_VIEWER) + " LIVRE");
  EXPECT_TRUE(server_->WaitForText("ne d\u00e9cide pas o\u00f9 imprimer sur cette machine"))
      << server_->Tmux("capture-pane -p");
  Settle();
  server_->Tmux("send-keys Enter");
  // The script has ended as after any failed job: its next line never runs.
  EXPECT_TRUE(server_->WaitForText("Ceci est Sommaire."));
  for (const std::string& line : server_->Screen())
    EXPECT_EQ(line.find("Suite du script"), std::string::npos) << line;
  EXPECT_TRUE(Quit());
  EXPECT_FALSE(fs::exists(Record())) << ReadFile(Record());
}

}  // namespace
