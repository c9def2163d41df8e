/*
 * Names any vector, even an empty one.
 */
#include "platform/core/vectors.h"

namespace platform {

const std::string& Vector::Name() const {
  // Static, so the returned reference stays valid.
  static const std::string kEmpty = "(iret)";
  return target_ ? target_->name : kEmpty;
}

}  // namespace platform
