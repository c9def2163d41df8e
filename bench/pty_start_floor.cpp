// The least a program can do on a terminal, for bench/pty_peers to measure beside the book:
//   pty_start_floor TEXT [--tick]
// Linked statically like a book, it clears the terminal and writes TEXT as its first screen,
// then waits for its terminal to close: in one read, or, with --tick, in sleeps of 55 ms like
// a program woken at the PC's timer rate. Its start is what process creation, the terminal
// and the harness cost on this machine; its processor time with --tick is what waking at that
// rate costs, before any work is done at each wake-up.
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string screen = std::string("\x1b[H\x1b[2J") + argv[1] + "\r\n";
  if (write(1, screen.data(), screen.size()) < 0) return 1;
  const int timeoutMs = argc > 2 && std::strcmp(argv[2], "--tick") == 0 ? 55 : -1;
  char buffer[256];
  for (;;) {
    pollfd terminal{0, POLLIN, 0};
    if (poll(&terminal, 1, timeoutMs) == 0) continue;
    if (read(0, buffer, sizeof buffer) <= 0) return 0;
  }
}
