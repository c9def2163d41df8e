#include "tools/book/watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace book {
namespace fs = std::filesystem;

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The signals that end the watch, blocked while it runs so that they arrive as data on a
// descriptor and the loop ends between builds, never inside a book's write; unblocked again
// at its end.
class EndSignals {
 public:
  EndSignals() {
    sigemptyset(&set_);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, s);
    ::sigprocmask(SIG_BLOCK, &set_, &old_);
  }
  ~EndSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;
  const sigset_t& Set() const { return set_; }

 private:
  sigset_t set_, old_;
};

std::string Plural(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// What the watch looks at: the folder that holds the source file (an editor may save by
// writing a new file and renaming it over the old one, which a watch of the file itself would
// lose), or the source folder itself, with the names in it that count.
struct Watched {
  std::string folder;
  std::string file;  // the source file's name in `folder`; empty for a folder source
  std::string book;  // the book's name, when it is written into the same folder
  bool Counts(std::string_view name) const {
    if (!file.empty()) return name == file;
    return name.ends_with(".book") && name != book && !name.starts_with(".");
  }
};

Watched WhatToWatch(const std::string& source, const std::string& book) {
  std::error_code ec;
  Watched w;
  const fs::path src(source);
  if (fs::is_directory(src, ec)) {
    w.folder = source;
  } else {
    w.folder = src.has_parent_path() ? src.parent_path().string() : ".";
    w.file = src.filename().string();
  }
  const fs::path out(book);
  const fs::path outFolder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  if (fs::equivalent(outFolder, w.folder, ec)) w.book = out.filename().string();
  return w;
}

enum class Wake { kChange, kEnd, kLost };

// Reads the pending file events; whether one of them changed the source, or the folder
// itself went away.
Wake ReadEvents(int fd, const Watched& w, bool& changed) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Wake::kChange;  // nothing more for now
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) return Wake::kLost;
      if (e->len != 0 && w.Counts(e->name)) changed = true;
    }
  }
}

}  // namespace

std::string OutcomeLine(const BuildOutcome& o, const std::string& book, bool bookExists) {
  if (o.status == 0)
    return "built " + book + ": " + Plural(o.chapters, "chapter") + ", " +
           Plural(o.warnings, "warning");
  std::string why;
  if (!o.failure.empty()) {
    why = o.failure;
  } else if (o.warningsRefused) {
    why = Plural(o.warnings, "warning") + " (--werror)";
  } else {
    why = Plural(o.errors, "error") + ", " + Plural(o.warnings, "warning");
  }
  return "not built: " + why + "; " +
         (bookExists ? book + " is the last good book, unchanged" : "no book written");
}

int Watch(const std::string& source, const std::string& book,
          const std::function<BuildOutcome()>& build, std::ostream& out) {
  const Watched w = WhatToWatch(source, book);
  Descriptor events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (events.Get() < 0 ||
      ::inotify_add_watch(events.Get(), w.folder.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
    std::cerr << w.folder << ": cannot watch this folder: " << std::strerror(errno) << "\n";
    return 1;
  }
  EndSignals signals;
  Descriptor ends(::signalfd(-1, &signals.Set(), SFD_NONBLOCK | SFD_CLOEXEC));
  if (ends.Get() < 0) {
    std::cerr << "marqelot-book watch: " << std::strerror(errno) << "\n";
    return 1;
  }
  const auto buildOnce = [&] {
    const BuildOutcome outcome = build();
    std::error_code ec;
    out << TimeOfDay() << " " << OutcomeLine(outcome, book, fs::exists(book, ec)) << std::endl;
  };
  out << "watching " << (w.file.empty() ? w.folder : source) << " (Ctrl+C ends)" << std::endl;
  buildOnce();
  for (;;) {
    pollfd fds[] = {{events.Get(), POLLIN, 0}, {ends.Get(), POLLIN, 0}};
    // A save is often several events (a write, a rename, an editor's backup): once one
    // arrives, the build waits until the folder has been quiet for a moment.
    bool changed = false;
    int timeout = -1;
    for (;;) {
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        std::cerr << "marqelot-book watch: " << std::strerror(errno) << "\n";
        return 1;
      }
      if (fds[1].revents & POLLIN) {
        // Taken, so that it is not delivered again when the signals are let through.
        signalfd_siginfo info{};
        while (::read(ends.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        return 0;
      }
      if (ready == 0) break;  // quiet after a change
      if (ReadEvents(events.Get(), w, changed) == Wake::kLost) {
        std::cerr << w.folder << ": the folder was removed or moved; the watch ends\n";
        return 1;
      }
      if (changed) timeout = 50;
    }
    buildOnce();
  }
}

}  // namespace book
