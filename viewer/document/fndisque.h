// FNDISQUE: looking files up on disk.
#pragma once

#include <string_view>

#include "platform/core/machine.h"
#include "viewer/common/fixed_string.h"

namespace viewer {

class FNDISQUE {
 public:
  explicit FNDISQUE(platform::Machine& machine) : machine_(machine) {}

  // The file opens for reading; the name is used as it is, without wildcards.
  bool FileExists(std::string_view name);
  // The first directory of the environment variable `variable` (a list split at ";") that
  // holds `file`; `result` gets the name found, or is emptied. The current directory is
  // tried only when the list names it.
  bool SearchPath(std::string_view file, std::string_view variable, FixedString<256>& result);

 private:
  platform::Machine& machine_;
};

}  // namespace viewer
