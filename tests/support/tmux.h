// A private tmux server with one 80 x 25 pane, for the tests that drive the real programs as
// a person's terminal would: keys go in with send-keys, the screen comes back with
// capture-pane.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace marqelot_test {

inline std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

// A file's bytes, or "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keys typed during the short pause the viewer makes after it draws a chapter are emptied:
// a test lets the screen settle before it types.
inline void Settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

inline bool TmuxInstalled() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A private tmux server with one 80 x 25 pane running `command`.
class TmuxServer {
 public:
  explicit TmuxServer(const std::string& command)
      : socket_("marqelot-test-" + std::to_string(getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {
    // tmux sends xterm's forms of modified keys (ESC [ 1 ; 2 P for Shift+F1) with xterm-keys.
    Tmux("-f /dev/null new-session -d -x 80 -y 25 \"" + command + "\" \\; set -g xterm-keys on");
  }
  ~TmuxServer() { Tmux("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  std::string Tmux(const std::string& arguments) {
    return RunCommand("tmux -L " + socket_ + " " + arguments);
  }
  std::vector<std::string> Screen() { return Lines(Tmux("capture-pane -p")); }

  // Waits up to a few seconds for `line` to show on `row`.
  bool WaitForLine(std::size_t row, const std::string& line) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::vector<std::string> screen = Screen();
      if (row < screen.size() && screen[row] == line) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string Row(std::size_t row) {
    const std::vector<std::string> screen = Screen();
    return row < screen.size() ? screen[row] : "";
  }

  // Waits up to a few seconds for `text` anywhere on the screen.
  bool WaitForText(const std::string& text) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      for (const std::string& line : Screen()) {
        if (line.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

}  // namespace marqelot_test
