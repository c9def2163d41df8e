#include "platform/terminal/host_locale.h"

#include <cctype>
#include <cstdlib>

#include "platform/core/cp437.h"

namespace platform::terminal {

namespace {

// The ASCII stand-in of a character outside ASCII in our texts.
std::string_view AsciiFor(char32_t c) {
  struct Fold {
    char32_t from;
    std::string_view to;
  };
  static constexpr Fold kFolds[] = {
      {U'à', "a"},   {U'â', "a"},      {U'ä', "a"},      {U'ç', "c"},  {U'é', "e"},  {U'è', "e"},
      {U'ê', "e"},   {U'ë', "e"},      {U'î', "i"},      {U'ï', "i"},  {U'ô', "o"},  {U'ö', "o"},
      {U'ù', "u"},   {U'û', "u"},      {U'ü', "u"},      {U'À', "A"},  {U'Ç', "C"},  {U'É', "E"},
      {U'È', "E"},   {U'Ê', "E"},      {U'«', "\""},     {U'»', "\""}, {U'’', "'"},  {U'×', "x"},
      {U'…', "..."}, {U'—', "-"},      {U'–', "-"},      {U'→', "->"}, {U'←', "<-"}, {U'↑', "^"},
      {U'↓', "v"},   {U'\u00a0', " "}, {U'\u202f', " "},
  };
  for (const Fold& fold : kFolds) {
    if (fold.from == c) return fold.to;
  }
  return "?";
}

}  // namespace

bool LocaleNameIsUtf8(std::string_view name) {
  // The codeset is what follows the dot, up to a modifier ("@euro"); a name that is only a
  // codeset is read as one.
  const std::size_t dot = name.find('.');
  std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  // "UTF-8", "utf8", "Utf_8": letters in any case, with or without a separator.
  std::string folded;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8";
}

bool HostLocaleIsUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != 0) return LocaleNameIsUtf8(value);
  }
  return false;
}

std::string TextForLocale(std::string_view utf8, bool utf8_locale) {
  if (utf8_locale) return std::string(utf8);
  std::string out;
  while (!utf8.empty()) {
    const auto byte = static_cast<unsigned char>(utf8[0]);
    if (byte < 0x80) {
      out += utf8[0];
      utf8.remove_prefix(1);
      continue;
    }
    const cp437::Utf8Decoded decoded = cp437::DecodeUtf8(utf8);
    const auto length = decoded.valid && decoded.length > 0 ? decoded.length : 1;
    out += decoded.valid ? AsciiFor(decoded.code_point) : "?";
    utf8.remove_prefix(static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace platform::terminal
