// FNDISQUE: looking files up on disk.
#pragma once

#include <string_view>

#include "platform/machine.h"

namespace viewer {

class FNDISQUE {
 public:
  explicit FNDISQUE(platform::Machine& machine) : machine_(machine) {}

  // The file opens for reading; the name is used as it is, without wildcards.
  bool FileExists(std::string_view name);

 private:
  platform::Machine& machine_;
};

}  // namespace viewer
