#include "platform/dos/command_tail.h"

#include <cstdint>

#include "codepage/cp437.h"

namespace platform {

std::vector<std::string> TailWords(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

std::string HostText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      cp437::AppendUtf8(out, cp437::ToUnicode(byte));
    }
  }
  return out;
}

std::optional<std::string> InterpreterCommand(std::string_view tail) {
  std::size_t i = 0;
  while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
  if (tail.size() - i < 2 || tail[i] != '/' || (tail[i + 1] != 'C' && tail[i + 1] != 'c')) {
    return std::nullopt;
  }
  return std::string(tail.substr(i + 2));
}

}  // namespace platform
