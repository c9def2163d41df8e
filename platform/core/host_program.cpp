/*
 * Asks Linux for the running executable through the /proc/self/exe link; any error becomes an
 * empty string.
 */
#include "platform/core/host_program.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string HostExecutablePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace platform
