// Error: keeps DOS's Ctrl-C, Ctrl-Break and critical-error handling from interrupting the
// viewer. Its handlers return at once; the critical-error one answers "ignore" so that DOS
// asks the reader nothing and the calling code sees whatever result DOS then gives.
#pragma once

#include "platform/core/machine.h"
#include "platform/core/vectors.h"

namespace viewer {

class Error {
 public:
  explicit Error(platform::Machine& machine) : machine_(machine) {}
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;

  // Keeps the vectors 24h, 23h and 1Bh (in that order) and installs the viewer's handlers.
  void InstallBreakHandlers();
  // Puts 1Bh, 23h and 24h back (in that order). Does nothing unless the handlers are in.
  void RestoreBreakHandlers();
  // DOS checks for Ctrl-C only during its console services from now on.
  void BreakCheckOff();

 private:
  platform::Machine& machine_;
  bool installed_ = false;
  platform::Vector savedCriticalError_;
  platform::Vector savedCtrlC_;
  platform::Vector savedCtrlBreak_;
};

}  // namespace viewer
