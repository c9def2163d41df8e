// The reading place on a real terminal: a PgDn's frame is on the terminal before the state
// file changes, the state is written once the viewer is quiet, and a SIGKILL right then
// keeps that page for the next run's F12.
#include <fcntl.h>
#include <sys/inotify.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/viewer_pty/viewer_on_pty.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::string_view kFirstScreen = "Introduction_du_livre";
// Letters found nowhere on the first screen, so that the frame that shows them (only the
// cells that changed are sent) carries them whole.
constexpr std::string_view kSecondPage = "ZQZQZQ_PAGE";
constexpr std::string_view kPgDn = "\x1b[6~", kF12 = "\x1b[24~";

// The book opens on Sommaire, 60 lines; its line 40, on the second page, is the marker.
std::string BookSource() {
  std::string source = "@chapter Sommaire\n|Introduction_du_livre\n";
  for (int line = 2; line <= 60; ++line) {
    source += line == 40 ? "|ZQZQZQ_PAGE\n" : "|Ligne " + std::to_string(line) + " du sommaire.\n";
  }
  return source;
}

// Everything the master side holds now. Reading a pseudo-terminal's master waits for the
// bytes the other side has already written to be handed over, so this sees every byte the
// viewer wrote before the call.
void ReadWaiting(int master, std::string& output) {
  const int flags = fcntl(master, F_GETFL);
  fcntl(master, F_SETFL, flags | O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  fcntl(master, F_SETFL, flags);
}

class StateWrite : public viewer_pty::ViewerOnPty {};

TEST_F(StateWrite, TheFrameGoesOutBeforeTheStateAndAKillKeepsThePage) {
  const fs::path source = dir_ / "livre.book";
  std::ofstream(source) << BookSource();
  const fs::path book = Build(source);
  const fs::path folder = dir_ / "state" / "marqelot";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);

  int master = Start(book);
  ASSERT_GE(master, 0);
  std::string output;
  ASSERT_TRUE(ReadUntil(master, kFirstScreen, output)) << output;
  // Keys typed during the short pause after a chapter is drawn are emptied: let it settle.
  ReadUntilQuiet(master, milliseconds(700), output);
  ASSERT_TRUE(fs::is_empty(folder)) << "the first page of a run is not saved";

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
  const std::size_t before = output.size();
  ASSERT_EQ(write(master, kPgDn.data(), kPgDn.size()), static_cast<ssize_t>(kPgDn.size()));

  // Until the state file is in place: at the first change in the folder, the frame must be
  // out already.
  bool frameFirst = false, changed = false, placed = false;
  const auto deadline = viewer_pty::steady_clock::now() + std::chrono::seconds(20);
  while (!placed && viewer_pty::steady_clock::now() < deadline) {
    pollfd fds[2] = {{master, POLLIN, 0}, {watch, POLLIN, 0}};
    if (poll(fds, 2, 50) <= 0) continue;
    if ((fds[1].revents & POLLIN) != 0) {
      if (!changed) {
        changed = true;
        ReadWaiting(master, output);
        frameFirst = output.find(kSecondPage, before) != std::string::npos;
      }
      alignas(inotify_event) char events[4096];
      const ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
            std::string_view(event->name).ends_with(".state"))
          placed = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if ((fds[0].revents & POLLIN) != 0) ReadWaiting(master, output);
  }
  close(watch);
  ASSERT_TRUE(placed) << "no state file written after the PgDn";
  EXPECT_TRUE(frameFirst) << "the state file changed before the frame was on the terminal";
  EXPECT_NE(output.find(kSecondPage, before), std::string::npos);

  // Killed as soon as the state is in place: the next run's F12 comes back to that page.
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  close(master);
  master = Start(book);
  ASSERT_GE(master, 0);
  output.clear();
  ASSERT_TRUE(ReadUntil(master, kFirstScreen, output)) << output;
  ReadUntilQuiet(master, milliseconds(700), output);
  ASSERT_EQ(output.find(kSecondPage), std::string::npos);
  ASSERT_EQ(write(master, kF12.data(), kF12.size()), static_cast<ssize_t>(kF12.size()));
  EXPECT_TRUE(ReadUntil(master, kSecondPage, output)) << "F12 did not come back to the page";
  close(master);
}

// The texts looked for, kept for the user in the state folder as the viewer is quiet; with
// MARQELOT_STATE=off, nothing at all is written there.
TEST_F(StateWrite, TheFindHistoryIsWrittenUnlessTheStateIsOff) {
  const fs::path source = dir_ / "livre.book";
  std::ofstream(source) << BookSource();
  const fs::path book = Build(source);
  const fs::path folder = dir_ / "state" / "marqelot";
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "MARQELOT_STATE=off" : "kept");
    fs::remove_all(folder);
    extraEnvironment_.clear();
    if (off) extraEnvironment_.push_back("MARQELOT_STATE=off");
    const int master = Start(book);
    ASSERT_GE(master, 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(master, kFirstScreen, output)) << output;
    ReadUntilQuiet(master, milliseconds(700), output);
    const std::string keys = "\x06ZQZQ\r";
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ReadUntilQuiet(master, milliseconds(700), output);
    const fs::path file = folder / "user.state";
    if (off) {
      EXPECT_FALSE(fs::exists(dir_ / "state" / "marqelot")) << "nothing written";
    } else {
      std::ifstream in(file, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                "marqelot find history 1\nZQZQ\n");
    }
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
    close(master);
  }
}

}  // namespace
