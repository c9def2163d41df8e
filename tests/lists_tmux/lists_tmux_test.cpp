// The sample book on the terminal frontend in a private tmux server: Ctrl+PgDn opens its
// keyword index, Down and Enter open the marked chapter, the wheel moves its marker, Alt+I
// shows the information box, and the terminal is given back as it was. Skips when tmux is
// missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
using marqelot_test::TmuxInstalled;
using marqelot_test::TmuxServer;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A chapter is drawn before the viewer's short pause after it, and keys typed during that
// pause are emptied from the keyboard buffer: let it settle before the next key.
void Settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

class SampleBookLists : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    work_ = fs::temp_directory_path() / ("marqelot-lists-tmux-" + std::to_string(::getpid()));
    fs::create_directories(work_);
    const std::string book = (work_ / "livre").string();
    const std::string build = marqelot_test::BuildBookCommand(
        MARQELOT_BOOK_TOOL, MARQELOT_SAMPLE_DIR, book, MARQELOT_VIEWER);
    ASSERT_TRUE(marqelot_test::BuildBook(build)) << build;
    const std::string w = work_.string();
    // The reading place is not these tests' subject: the viewer keeps none.
    server_ = std::make_unique<TmuxServer>(
        "sh -c 'stty -g > " + w + "/before; LANG=C.UTF-8 MARQELOT_STATE=off " + book +
        "; echo VIEWER-EXIT=$?; stty -g > " + w + "/after; sleep 60'");
    ASSERT_TRUE(server_->WaitForText("Bienvenue dans le livre d'exemple"));
    Settle();
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  bool Shows(const std::string& text) {
    for (const std::string& line : server_->Screen())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path work_;
  std::unique_ptr<TmuxServer> server_;
};

// A wheel notch over the index moves its marker as three presses of Down or Up would; the
// index's own pointer position does not matter.
TEST_F(SampleBookLists, TheWheelMovesTheIndexMarkerThreeEntriesANotch) {
  const auto wheel = [this](int code) {
    server_->Tmux("send-keys -l '\033[<" + std::to_string(code) + ";40;10M'");
  };
  const auto markedOn = [this](int row, const std::string& entry) {
    for (int i = 0; i < 50; ++i) {
      if (server_->Row(row).find("\u25ba" + entry + " ") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  server_->Tmux("send-keys C-NPage");
  ASSERT_TRUE(server_->WaitForText("Mots-Cl\u00e9s r\u00e9pertori\u00e9s"));
  ASSERT_TRUE(markedOn(5, "?")) << server_->Row(5);
  wheel(65);
  EXPECT_TRUE(markedOn(8, "B")) << server_->Row(8);
  wheel(65);
  EXPECT_TRUE(markedOn(11, "Cadre 2")) << server_->Row(11);
  wheel(64);
  EXPECT_TRUE(markedOn(8, "B")) << server_->Row(8);
  server_->Tmux("send-keys Escape");
  EXPECT_TRUE(server_->WaitForText("Bienvenue dans le livre d'exemple"));
}

TEST_F(SampleBookLists, KeywordIndexInformationBoxAndTheTerminalAfterwards) {
  const std::vector<std::string> page = server_->Screen();

  // The index lists the book's chapters in index order: "?" first, then "A".
  server_->Tmux("send-keys C-NPage");
  ASSERT_TRUE(server_->WaitForText("Mots-Cl\u00e9s r\u00e9pertori\u00e9s"));
  EXPECT_NE(server_->Row(5).find("\u25ba?"), std::string::npos) << server_->Row(5);
  EXPECT_NE(server_->Row(20).find("[Esc] \u25b2 \u2191 \u2193 \u25bc [<\u2500\u2518]"),
            std::string::npos)
      << server_->Row(20);
  server_->Tmux("send-keys Down");
  EXPECT_TRUE(server_->WaitForText("\u25baA "));
  server_->Tmux("send-keys Enter");
  ASSERT_TRUE(server_->WaitForText("Ce chapitre s'appelle A : la touche A l'ouvre."));
  Settle();
  server_->Tmux("send-keys Escape");
  ASSERT_TRUE(server_->WaitForText("Bienvenue dans le livre d'exemple"));
  Settle();

  // Esc closes the index and gives the page back as it was.
  server_->Tmux("send-keys C-NPage");
  ASSERT_TRUE(server_->WaitForText("Mots-Cl\u00e9s r\u00e9pertori\u00e9s"));
  server_->Tmux("send-keys Escape");
  for (int i = 0; i < 100 && server_->Screen() != page; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server_->Screen(), page);

  // The information box of the introduction, which names a note chapter.
  server_->Tmux("send-keys M-i");
  ASSERT_TRUE(server_->WaitForText("Titre  : Bienvenue dans le livre d'exemple"));
  EXPECT_TRUE(Shows("Auteur : L'\u00e9quipe MARQELOT"));
  EXPECT_TRUE(Shows("Date :   22/12/2026"));
  EXPECT_TRUE(Shows("Infos suppl\u00e9mentaires [O]/[N]"));
  server_->Tmux("send-keys n");
  for (int i = 0; i < 100 && server_->Screen() != page; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server_->Screen(), page);

  // Alt+X and O end the viewer; the shell's terminal modes and main screen come back.
  server_->Tmux("send-keys M-x");
  ASSERT_TRUE(server_->WaitForText("Voulez-vous quitter ?"));
  server_->Tmux("send-keys O");
  ASSERT_TRUE(server_->WaitForText("VIEWER-EXIT=0"));
  EXPECT_EQ(server_->Tmux("display-message -p '#{alternate_on}'"), "0\n");
  for (int i = 0; i < 50 && ReadFile(work_ / "after").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(ReadFile(work_ / "before").empty());
  EXPECT_EQ(ReadFile(work_ / "after"), ReadFile(work_ / "before"));
}

}  // namespace
