// While it lives, the process may write no file beyond `bytes` (RLIMIT_FSIZE): a write past it
// fails with EFBIG, as a write to a full disk fails, on any file system. SIGXFSZ, which the
// kernel sends with that failure, is ignored meanwhile.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace marqelot_test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

}  // namespace marqelot_test
