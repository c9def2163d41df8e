/*
 * Isolates the first argument of the command tail, cuts and upper-cases it, then compares it whole
 * with each option, so at most one start flag is set.
 */
#include "viewer/app/command_line.h"

namespace viewer {

FixedString<6> ReadFirstArgument(std::string_view tail) {
  std::size_t i = 0;
  while (i < tail.size() && tail[i] == ' ') ++i;
  std::string_view argument;
  if (i < tail.size() && (tail[i] == '"' || tail[i] == '\'')) {
    const char quote = tail[i];
    const std::size_t close = tail.find(quote, i + 1);
    // An unclosed quote takes the rest of the tail, blanks and slashes included.
    const std::size_t end = close == std::string_view::npos ? tail.size() : close;
    argument = tail.substr(i + 1, end - i - 1);
  } else if (i < tail.size()) {
    // The search starts past the first character, so its slash does not end the argument: "
    // /cga/nb" has i = 1, end = 5 and yields "/cga".
    std::size_t end = i + 1;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '/') ++end;
    argument = tail.substr(i, end - i);
  }
  FixedString<6> field(argument);
  for (std::size_t k = 0; k < field.kCapacity; ++k) {
    if (field[k] >= 'a' && field[k] <= 'z') field[k] = static_cast<char>(field[k] - 'a' + 'A');
  }
  return field;
}

StartOptions ParseStartOptions(std::string_view tail) {
  const FixedString<6> argument = ReadFirstArgument(tail);
  return StartOptions{.cga = argument == "/CGA", .monochrome = argument == "/NB"};
}

}  // namespace viewer
