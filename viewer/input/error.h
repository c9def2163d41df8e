// Error: keeps DOS's Ctrl-C, Ctrl-Break and critical-error handling from interrupting the
// viewer. Its handlers return at once; the critical-error one answers "ignore" so that DOS
// asks the reader nothing and the calling code sees whatever result DOS then gives. DOS
// then reports a write to a device that is not ready as done, so the handler also counts
// the errors it answered: code that must not take a lost write for a good one (printing)
// compares the count before and after its call.
#pragma once

#include <cstdint>

#include "platform/core/pc.h"
#include "platform/core/vectors.h"

namespace viewer {

class Error {
 public:
  explicit Error(platform::Pc& machine) : machine_(machine) {}
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;

  // Keeps the vectors 24h, 23h and 1Bh (in that order) and installs the viewer's handlers.
  void InstallBreakHandlers();
  // Puts 1Bh, 23h and 24h back (in that order). Does nothing unless the handlers are in.
  void RestoreBreakHandlers();
  // DOS checks for Ctrl-C only during its console services from now on.
  void BreakCheckOff();

  // Critical errors answered since the handlers went in.
  std::uint32_t CriticalErrors() const { return criticalErrors_; }

 private:
  platform::Pc& machine_;
  bool installed_ = false;
  std::uint32_t criticalErrors_ = 0;
  platform::Vector savedCriticalError_;
  platform::Vector savedCtrlC_;
  platform::Vector savedCtrlBreak_;
};

}  // namespace viewer
