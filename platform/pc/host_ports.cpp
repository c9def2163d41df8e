/*
 * Turns the text given for each port into a connection, testing it against the host's file system
 * first so that an unusable value gives a French message instead. HostPortConnections fetches each
 * port's text through the lookup, passes it to ParsePortConnection and files the outcome under
 * devices or errors.
 */
#include "platform/pc/host_ports.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

constexpr std::array<std::string_view, 7> kPorts = {"LPT1", "LPT2", "LPT3", "COM1",
                                                    "COM2", "COM3", "COM4"};

// When stat fails, the /dev/ prefix alone decides, so a missing /dev/lp9 is reported as an absent
// device and not taken for a file to create.
bool IsDevicePath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return path.starts_with("/dev/");
  return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISBLK(info.st_mode);
}

}  // namespace

PortConnectionValue ParsePortConnection(std::string_view value) {
  if (value.empty()) {
    return {{}, "la valeur est vide (un fichier, un périphérique ou |commande)"};
  }
  if (value.front() == '|') {
    const std::string command(value.substr(1));
    if (command.find_first_not_of(" \t") == std::string::npos) {
      return {{}, "aucune commande après « | »"};
    }
    return {DeviceConnection::Pipe(command), ""};
  }
  const std::string path(value);
  std::error_code error;
  if (IsDevicePath(path)) {
    if (!std::filesystem::exists(path, error)) {
      return {{}, "le périphérique « " + path + " » n'existe pas"};
    }
    return {DeviceConnection::DeviceFile(path), ""};
  }
  if (std::filesystem::is_directory(path, error)) {
    return {{}, "« " + path + " » est un dossier"};
  }
  // Made absolute first because a bare "out.txt" has an empty parent path, which would fail the
  // directory test.
  const std::filesystem::path parent = std::filesystem::absolute(path, error).parent_path();
  if (!std::filesystem::is_directory(parent, error)) {
    return {{}, "le dossier de « " + path + " » n'existe pas"};
  }
  // An existing file must itself be writable; a new one needs a writable folder.
  if (std::filesystem::exists(path, error) ? ::access(path.c_str(), W_OK) != 0
                                           : ::access(parent.c_str(), W_OK) != 0) {
    return {{}, "« " + path + " » ne peut pas être écrit"};
  }
  return {DeviceConnection{path}, ""};
}

HostPorts HostPortConnections(const std::function<const char*(const char*)>& lookup) {
  HostPorts ports;
  for (const std::string_view port : kPorts) {
    const std::string variable = "MARQELOT_" + std::string(port);
    const char* value = lookup(variable.c_str());
    if (value == nullptr) {
      if (port.starts_with("LPT")) ports.devices[std::string(port)] = DeviceConnection::Spooler();
      continue;
    }
    PortConnectionValue parsed = ParsePortConnection(value);
    if (!parsed.error.empty()) {
      // The port gets no entry in devices: a printer with a bad value, even an empty one, does not
      // fall back to the spooler.
      ports.errors.push_back(variable + " : " + parsed.error);
      continue;
    }
    ports.devices[std::string(port)] = std::move(parsed.connection);
  }
  return ports;
}

}  // namespace platform
