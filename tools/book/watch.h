// marqelot-book watch: builds a book again each time its source is saved. The host's file
// events (inotify) say when; each build's result is one line, and a build that fails leaves
// the last good book as it was, since every build writes its book whole or not at all.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace book {

// What one build gave: its exit status (0 when the book was written) and its messages.
struct BuildOutcome {
  int status = 0;
  std::size_t chapters = 0, errors = 0, warnings = 0;
  bool warningsRefused = false;  // --werror turned the warnings into a failure
  std::string failure;           // a reason that is no source message (a file, the viewer)
};

// The one line that says what a build gave, as watch prints it (without the time).
std::string OutcomeLine(const BuildOutcome& outcome, const std::string& book, bool bookExists);

// Builds once, then again after every change to `source` (a file, or a folder's *.book
// files), until SIGINT, SIGTERM or SIGHUP; each result goes to `out` as one line with the time
// of day. `build` prints its own messages. Exit status 0 when ended by a signal, 1 when the
// source's folder cannot be watched.
int Watch(const std::string& source, const std::string& book,
          const std::function<BuildOutcome()>& build, std::ostream& out);

}  // namespace book
