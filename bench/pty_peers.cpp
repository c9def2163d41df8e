// The real book beside `less` and `info` on pseudo-terminals of 80 x 25, in one run and
// interleaved (a viewer run, then a peer run, and so on), so that both see the same machine:
//   - start: from fork until the first screen's marker text is in the program's output;
//   - link: Tab, then (once its output is over) Enter, until the target's marker is out;
//   - PgDn: the bytes written for one PgDn on the first screen, until the output stops;
//   - the pseudo-terminal's own round trip: a key written to `cat` on a raw terminal until
//     its echo is read back, with keys back to back and after the link's quiet time;
//   - the floor of a start: a static program that only writes the first screen's marker;
//   - idle: the processor time and the wake-ups of the book and of `less` waiting at their
//     first screen, all at once with the floor program woken at the PC's timer rate;
//   - paging: the first PgDn of a run and the PgDns after it (each sent once the output has
//     been quiet for a while), and the first Ctrl+F of a run against `info`'s search prompt,
//     each until the last byte of its answer, for one or more builds of the same book;
//   - print: a chapter printed to a file from the Enter on the file's name until the job has
//     closed the file (inotify), against `cat` of the same bytes to a file from its fork to
//     its exit; or printed to LPT1 from the "i" of "[I]mprimante", LPT1 plugged into a FIFO
//     that `cat` copies to a file, or into `|cat > file`, until that `cat` has closed the
//     file. With each, the write system calls the viewer made during the job (/proc/PID/io:
//     the job's and the terminal's).
// Figures are medians. bench/peers_bench.sh makes the texts and runs this.
//   pty_peers compare RUNS BOOK TEXT INFO
//   pty_peers growth RUNS BOOK...
//   pty_peers idle SECONDS BOOK TEXT
//   pty_peers paging RUNS TEXT INFO BOOK...
//   pty_peers print RUNS BOOK FOLDER [file|fifo|command]
//                                           (the book opens on a chapter whose first line
//                                            starts "Ligne 00001"; the files go to FOLDER)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/pty_child.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The marker texts the generated book and its peers share (see peers_bench.sh).
constexpr std::string_view kFirstMarker = "Introduction_du_grand_livre";
constexpr std::string_view kTargetMarker = "ZQZQZQ_CIBLE";
constexpr std::string_view kPageMarker = "ZQZQZQ_PAGE";
constexpr std::string_view kTab = "\t", kEnter = "\r", kPgDn = "\x1b[6~";

// One program on a terminal of its own: its output is gathered as it comes.
class PtyProgram {
 public:
  // `raw` puts the terminal in raw mode without echo before the program starts.
  explicit PtyProgram(const std::vector<std::string>& argv, bool raw = false) {
    name_ = argv[0];
    started_ = Clock::now();
    pid_ = bench::ForkOnPty(master_);
    if (pid_ == 0) {
      if (raw) {
        termios mode{};
        tcgetattr(0, &mode);
        cfmakeraw(&mode);
        tcsetattr(0, TCSANOW, &mode);
      }
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  ~PtyProgram() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    close(master_);
  }

  Clock::time_point Started() const { return started_; }
  pid_t Pid() const { return pid_; }

  // Reads until `marker` is in the output gathered since `from`; the time it was seen.
  Clock::time_point WaitFor(std::string_view marker, std::size_t from, double timeoutMs = 20000) {
    const auto limit = Clock::now() + std::chrono::milliseconds(static_cast<int>(timeoutMs));
    std::size_t searched = from;
    while (true) {
      const std::size_t at = output_.find(marker, searched);
      if (at != std::string::npos) return Clock::now();
      if (output_.size() > marker.size()) searched = std::max(from, output_.size() - marker.size());
      if (Clock::now() > limit || !ReadSome(static_cast<int>(timeoutMs))) {
        std::fprintf(stderr, "no \"%.*s\" in the output of %s\n", static_cast<int>(marker.size()),
                     marker.data(), name_.c_str());
        std::exit(1);
      }
    }
  }
  // Reads until the program has written something; the time it came.
  Clock::time_point WaitForOutput() {
    while (output_.empty())
      if (!ReadSome(20000)) {
        std::fprintf(stderr, "no output from %s\n", name_.c_str());
        std::exit(1);
      }
    return Clock::now();
  }
  // Reads until nothing comes for `quietMs`.
  void Drain(int quietMs) {
    while (ReadSome(quietMs)) {
    }
  }
  void Send(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror("write");
      std::exit(1);
    }
  }
  std::size_t OutputSize() const { return output_.size(); }
  // Sends `bytes`, then reads until nothing has come for `quietMs`; the time from the send
  // to the last byte read. Exits when nothing came at all.
  double AnswerMs(std::string_view bytes, int quietMs) {
    const std::size_t before = output_.size();
    const auto sent = Clock::now();
    Send(bytes);
    auto last = sent;
    // The first byte may be slow to come (a cold file cache), the answer's end is a quiet.
    if (ReadSome(20000)) last = Clock::now();
    while (ReadSome(quietMs)) last = Clock::now();
    if (output_.size() == before) {
      std::fprintf(stderr, "no answer from %s\n", name_.c_str());
      std::exit(1);
    }
    return Ms(last - sent);
  }

 private:
  // False when nothing came within `timeoutMs` or the terminal closed.
  bool ReadSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  std::string name_;
  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::string output_;
};

constexpr int kQuietMs = 300;

struct Figures {
  std::vector<double> start, link;
  std::vector<double> firstOutput;  // the program's first byte on the terminal
  std::vector<double> pgdnBytes;
};

// The start of a program just made: its first byte, then its first screen.
void RecordStart(PtyProgram& p, Figures& f) {
  f.firstOutput.push_back(Ms(p.WaitForOutput() - p.Started()));
  f.start.push_back(Ms(p.WaitFor(kFirstMarker, 0) - p.Started()));
}

// Start, then PgDn's bytes, on a fresh program.
void StartAndPage(const std::vector<std::string>& argv, Figures& f) {
  PtyProgram p(argv);
  RecordStart(p, f);
  p.Drain(kQuietMs);
  const std::size_t before = p.OutputSize();
  p.Send(kPgDn);
  p.WaitFor(kPageMarker, before);
  p.Drain(kQuietMs);
  f.pgdnBytes.push_back(static_cast<double>(p.OutputSize() - before));
}

// Start, then Tab and Enter to the target.
void StartAndLink(const std::vector<std::string>& argv, Figures& f) {
  PtyProgram p(argv);
  RecordStart(p, f);
  p.Drain(kQuietMs);
  p.Send(kTab);
  p.Drain(kQuietMs);
  const std::size_t before = p.OutputSize();
  const auto sent = Clock::now();
  p.Send(kEnter);
  f.link.push_back(Ms(p.WaitFor(kTargetMarker, before) - sent));
}

// The pseudo-terminal's own round trip: a key to `cat` on a raw terminal until its echo is
// back, keys sent back to back (both ends awake) and keys sent after the same quiet time as
// the link's Enter (both ends asleep, as the viewer and the harness are then: on this kind
// of machine a wake from a long sleep costs far more than the move of the bytes).
struct RoundTrips {
  std::vector<double> awake, afterQuiet;
};

void RoundTrip(RoundTrips& r) {
  PtyProgram p({"cat"}, true);
  // cat is up once a first key comes back.
  p.Send("a");
  p.WaitFor("a", 0);
  auto once = [&p] {
    const std::size_t before = p.OutputSize();
    const auto sent = Clock::now();
    p.Send("x");
    return Ms(p.WaitFor("x", before) - sent);
  };
  std::vector<double> awake;
  for (int i = 0; i < 20; ++i) awake.push_back(once());
  r.awake.push_back(Median(awake));
  for (int i = 0; i < 2; ++i) {
    p.Drain(kQuietMs);
    r.afterQuiet.push_back(once());
  }
}

int Compare(int runs, const std::string& book, const std::string& text, const std::string& info) {
  const std::vector<std::string> viewer{book}, less{"less", text},
      infoArgs{"info", "--init-file", "/dev/null", "-f", info},
      floor{MARQELOT_START_FLOOR, std::string(kFirstMarker)};
  Figures v, l, n, f;
  RoundTrips rtt;
  for (int i = 0; i < runs; ++i) {
    StartAndPage(viewer, v);
    StartAndPage(less, l);
    StartAndLink(viewer, v);
    StartAndLink(infoArgs, n);
    {
      PtyProgram p(floor);
      RecordStart(p, f);
    }
    RoundTrip(rtt);
  }
  const double vs = Median(v.start), ls = Median(l.start), is = Median(n.start);
  const double vl = Median(v.link), il = Median(n.link);
  const double r = Median(rtt.awake), rq = Median(rtt.afterQuiet);
  const double vb = Median(v.pgdnBytes), lb = Median(l.pgdnBytes);
  std::printf("pseudo-terminal 80 x 25, TERM=xterm-256color; medians of %d interleaved runs\n",
              runs);
  std::printf(
      "  start to first screen:  marqelot %7.2f ms   less %7.2f ms   ratio %.2f"
      "   (info %.2f ms)\n",
      vs, ls, vs / ls, is);
  std::printf("    first byte on the terminal: marqelot %.2f ms   less %.2f ms\n",
              Median(v.firstOutput), Median(l.firstOutput));
  const double fs = Median(f.start);
  std::printf("    floor, a static program that only writes the marker: %.2f ms = %.2f x less\n",
              fs, fs / ls);
  std::printf("  follow a link:          marqelot %7.2f ms   info %7.2f ms   ratio %.2f\n", vl, il,
              vl / il);
  std::printf("  pty round trip (cat), keys back to back:    %.3f ms; link / round trip %.1f\n", r,
              vl / r);
  std::printf("  pty round trip (cat), after %d ms of quiet: %.3f ms; link / round trip %.1f\n",
              kQuietMs, rq, vl / rq);
  std::printf("  bytes for one PgDn:     marqelot %7.0f      less %7.0f      ratio %.2f\n", vb, lb,
              vb / lb);
  return 0;
}

int Growth(int runs, const std::vector<std::string>& books) {
  std::vector<Figures> figures(books.size());
  for (int i = 0; i < runs; ++i)
    for (std::size_t b = 0; b < books.size(); ++b) StartAndLink({books[b]}, figures[b]);
  std::printf("growth: medians of %d interleaved runs\n", runs);
  for (std::size_t b = 0; b < books.size(); ++b)
    std::printf("  %-12s start %7.2f ms   link %7.2f ms\n",
                books[b].substr(books[b].rfind('/') + 1).c_str(), Median(figures[b].start),
                Median(figures[b].link));
  return 0;
}

constexpr std::string_view kCtrlF = "\x06", kInfoSearch = "s";
// The quiet that ends an answer, and the number of PgDns after the first one in a run.
constexpr int kAnswerQuietMs = 60;
constexpr int kSteadyPages = 15;

struct Paging {
  std::vector<double> first, steady, find;
};

// A fresh program at its first screen, settled.
void Settle(PtyProgram& p) {
  p.WaitFor(kFirstMarker, 0);
  p.Drain(kQuietMs);
}

void PageThrough(const std::vector<std::string>& argv, Paging& f) {
  PtyProgram p(argv);
  Settle(p);
  f.first.push_back(p.AnswerMs(kPgDn, kAnswerQuietMs));
  std::vector<double> steady;
  for (int i = 0; i < kSteadyPages; ++i) steady.push_back(p.AnswerMs(kPgDn, kAnswerQuietMs));
  f.steady.push_back(Median(steady));
}

void FirstFind(const std::vector<std::string>& argv, std::string_view key, Paging& f) {
  PtyProgram p(argv);
  Settle(p);
  f.find.push_back(p.AnswerMs(key, kAnswerQuietMs));
}

int Pages(int runs, const std::string& text, const std::string& info,
          const std::vector<std::string>& books) {
  const std::vector<std::string> less{"less", text},
      infoArgs{"info", "--init-file", "/dev/null", "-f", info};
  std::vector<Paging> v(books.size());
  Paging l, n;
  for (int i = 0; i < runs; ++i) {
    for (std::size_t b = 0; b < books.size(); ++b) {
      PageThrough({books[b]}, v[b]);
      PageThrough(less, l);
      FirstFind({books[b]}, kCtrlF, v[b]);
      FirstFind(infoArgs, kInfoSearch, n);
    }
  }
  std::printf("paging, until the answer's last byte; medians of %d interleaved runs\n", runs);
  const double lf = Median(l.first), ls = Median(l.steady), nf = Median(n.find);
  for (std::size_t b = 0; b < books.size(); ++b) {
    const double vf = Median(v[b].first), vs = Median(v[b].steady), vc = Median(v[b].find);
    std::printf("  %s:\n", books[b].substr(books[b].rfind('/') + 1).c_str());
    std::printf("    first PgDn of a run:  marqelot %6.3f ms   less %6.3f ms   ratio %.2f\n", vf,
                lf, vf / lf);
    std::printf("    PgDn after it (%d):   marqelot %6.3f ms   less %6.3f ms   ratio %.2f\n",
                kSteadyPages, vs, ls, vs / ls);
    std::printf("    first Ctrl+F of a run: marqelot %6.3f ms  info s %6.3f ms  ratio %.2f\n", vc,
                nf, vc / nf);
  }
  return 0;
}

// What a program has used so far: its time on a processor (schedstat's first field, exact,
// in nanoseconds) and the sleeps it has ended (its voluntary context switches).
struct Usage {
  double cpuMs = 0;
  long sleeps = 0;
};

Usage UsageOf(pid_t pid) {
  Usage u;
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  schedstat >> ns;
  u.cpuMs = static_cast<double>(ns) / 1e6;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.sleeps = std::atol(line.c_str() + 24);
  return u;
}

int Idle(int seconds, const std::string& book, const std::string& text) {
  PtyProgram viewer({book}), less({"less", text}),
      floor({MARQELOT_START_FLOOR, std::string(kFirstMarker), "--tick"});
  for (PtyProgram* p : {&viewer, &less, &floor}) p->WaitFor(kFirstMarker, 0);
  for (PtyProgram* p : {&viewer, &less, &floor}) p->Drain(kQuietMs);
  const std::size_t vout = viewer.OutputSize(), lout = less.OutputSize();
  const Usage v0 = UsageOf(viewer.Pid()), l0 = UsageOf(less.Pid()), f0 = UsageOf(floor.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Usage v1 = UsageOf(viewer.Pid()), l1 = UsageOf(less.Pid()), f1 = UsageOf(floor.Pid());
  viewer.Drain(50);
  less.Drain(50);
  std::printf("idle at the first screen, %d s, all at once:\n", seconds);
  auto line = [seconds](const char* name, const Usage& a, const Usage& b, std::size_t bytes) {
    const double cpu = b.cpuMs - a.cpuMs;
    const long sleeps = b.sleeps - a.sleeps;
    std::printf(
        "  %-9s %.3f %% of a core, %.1f wake-ups a second, %.1f us a wake-up, %zu bytes out\n",
        name, cpu / (10.0 * seconds), static_cast<double>(sleeps) / seconds,
        sleeps > 0 ? cpu * 1e3 / static_cast<double>(sleeps) : 0.0, bytes);
  };
  line("marqelot", v0, v1, viewer.OutputSize() - vout);
  line("less", l0, l1, less.OutputSize() - lout);
  std::printf("  floor, a static program that only sleeps 55 ms at a time:\n");
  line("", f0, f1, 0);
  return 0;
}

enum class PrintRoute { kFile, kFifo, kCommand };

// The write system calls `pid` has made so far, -1 when they cannot be read.
long long WriteCalls(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "syscw:") return value;
  }
  return -1;
}

struct PrintRun {
  double ms = 0;
  long long writes = 0;
};

// The time from the key that starts the job (Enter on the file's name, or the "i" of the
// printer) to the close of SORTIE.TXT, by the job or by the `cat` behind the port.
PrintRun PrintJob(const std::string& book, const std::string& folder, PrintRoute route) {
  const std::string file = folder + "/SORTIE.TXT";
  std::remove(file.c_str());
  PtyProgram p({book});
  p.WaitFor("Ligne 00001", 0);
  p.Drain(1000);  // the pause after a chapter's opening empties the keyboard
  pid_t reader = -1;
  if (route == PrintRoute::kFifo) {
    // The FIFO's reader, started well before the job, waits in its open for the job's.
    reader = fork();
    if (reader == 0) {
      const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || dup2(out, 1) < 0) _exit(127);
      const std::string fifo = folder + "/lpt1.fifo";
      execlp("cat", "cat", fifo.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  p.Send("\x1bp");  // Alt+P
  p.WaitFor("[D]isque", 0);
  p.Drain(kQuietMs);
  if (route == PrintRoute::kFile) {
    p.Send("d");
    p.Drain(kQuietMs);
    p.Send("SORTIE.TXT");
    p.Drain(kQuietMs);
  }
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0) {
    std::perror("inotify");
    std::exit(1);
  }
  const long long writesBefore = WriteCalls(p.Pid());
  const auto sent = Clock::now();
  p.Send(route == PrintRoute::kFile ? "\r" : "i");
  PrintRun run;
  for (bool closed = false; !closed;) {
    pollfd fd{watch, POLLIN, 0};
    if (poll(&fd, 1, 20000) <= 0) {
      std::fprintf(stderr, "the print job did not end\n");
      std::exit(1);
    }
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n && !closed;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::string_view(event->name) == "SORTIE.TXT") {
        run.ms = Ms(Clock::now() - sent);
        closed = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  run.writes = WriteCalls(p.Pid()) - writesBefore;
  close(watch);
  if (reader > 0) waitpid(reader, nullptr, 0);
  return run;
}

// `cat` of the job's bytes to another file, from its fork to its exit.
double CatMs(const std::string& folder) {
  const std::string from = folder + "/SORTIE.TXT", to = folder + "/CAT.TXT";
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, 1) < 0) _exit(127);
    execlp("cat", "cat", from.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - started);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cat failed\n");
    std::exit(1);
  }
  return ms;
}

int Print(int runs, const std::string& book, const std::string& folder, std::string_view to) {
  // The viewer names the file as DOS does, from its current directory.
  if (chdir(folder.c_str()) != 0) {
    std::perror(folder.c_str());
    return 1;
  }
  PrintRoute route = PrintRoute::kFile;
  std::string where = "a file";
  if (to == "fifo") {
    route = PrintRoute::kFifo;
    const std::string fifo = folder + "/lpt1.fifo";
    std::remove(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0) {
      std::perror(fifo.c_str());
      return 1;
    }
    setenv("MARQELOT_LPT1", fifo.c_str(), 1);
    where = "LPT1, a FIFO that cat copies to a file";
  } else if (to == "command") {
    route = PrintRoute::kCommand;
    setenv("MARQELOT_LPT1", ("|cat > '" + folder + "/SORTIE.TXT'").c_str(), 1);
    where = "LPT1, |cat > file";
  } else if (to != "file") {
    std::fprintf(stderr, "print to file, fifo or command\n");
    return 2;
  }
  std::vector<double> job, cat, writes;
  for (int i = 0; i < runs; ++i) {
    const PrintRun run = PrintJob(book, folder, route);
    job.push_back(run.ms);
    writes.push_back(static_cast<double>(run.writes));
    cat.push_back(CatMs(folder));
  }
  std::ifstream printed(folder + "/SORTIE.TXT", std::ios::binary | std::ios::ate);
  const double vj = Median(job), vc = Median(cat);
  std::printf("print to %s (%lld bytes), medians of %d interleaved runs:\n", where.c_str(),
              static_cast<long long>(printed.tellg()), runs);
  std::printf("  marqelot, key to the file closed %7.3f ms   cat to a file %7.3f ms   ratio %.2f\n",
              vj, vc, vj / vc);
  std::printf("  write calls of the viewer during the job (the port's and the terminal's): %.0f\n",
              Median(writes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "compare")
    return Compare(std::atoi(args[1].c_str()), args[2], args[3], args[4]);
  if (args.size() >= 3 && args[0] == "growth")
    return Growth(std::atoi(args[1].c_str()), {args.begin() + 2, args.end()});
  if (args.size() == 4 && args[0] == "idle")
    return Idle(std::atoi(args[1].c_str()), args[2], args[3]);
  if (args.size() >= 5 && args[0] == "paging")
    return Pages(std::atoi(args[1].c_str()), args[2], args[3], {args.begin() + 4, args.end()});
  if ((args.size() == 4 || args.size() == 5) && args[0] == "print")
    return Print(std::atoi(args[1].c_str()), args[2], args[3], args.size() == 5 ? args[4] : "file");
  std::fprintf(stderr,
               "usage: pty_peers compare RUNS BOOK TEXT INFO\n"
               "       pty_peers growth RUNS BOOK...\n"
               "       pty_peers idle SECONDS BOOK TEXT\n"
               "       pty_peers paging RUNS TEXT INFO BOOK...\n"
               "       pty_peers print RUNS BOOK FOLDER [file|fifo|command]\n");
  return 2;
}
