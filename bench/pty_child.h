// What the benchmarks that run a program on the terminal frontend share: a child process on
// an 80 x 25 pseudo-terminal of its own, as an xterm in a UTF-8 locale, and CPU times read as
// seconds.
#pragma once

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

// forkpty() onto an 80 x 25 terminal: the child (0) runs with TERM and LANG set, the parent
// gets the child's pid and the master side in `master`; -1 when no terminal could be made.
inline pid_t ForkOnPty(int& master) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
  }
  return child;
}

inline double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace bench
