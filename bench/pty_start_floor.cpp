// The least a program can do on a terminal, for bench/pty_peers to measure beside the book.
// Linked statically like a book, it writes the text that pty_peers waits for as the first
// screen, then waits for its terminal to close: in one read, or, with --tick, in sleeps of
// 55 ms like a program woken at the PC's timer rate. Its start is what process creation,
// the terminal and the harness cost on this machine; its processor time with --tick is what
// waking at that rate costs, before any work is done at each wake-up.
#include <poll.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  constexpr char kScreen[] = "\x1b[H\x1b[2JIntroduction_du_grand_livre\r\n";
  if (write(1, kScreen, sizeof kScreen - 1) < 0) return 1;
  const int timeout_ms = argc > 1 && std::strcmp(argv[1], "--tick") == 0 ? 55 : -1;
  char buffer[256];
  for (;;) {
    pollfd terminal{0, POLLIN, 0};
    if (poll(&terminal, 1, timeout_ms) == 0) continue;
    if (read(0, buffer, sizeof buffer) <= 0) return 0;
  }
}
