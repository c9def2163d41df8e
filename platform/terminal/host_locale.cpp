#include "platform/terminal/host_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>

#include "codepage/cp437.h"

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

constexpr const char* kAsciiCodeset = "ANSI_X3.4-1968";

// The codeset of the locale `name` ("" the environment's), or "" when it cannot be loaded.
// newlocale and nl_langinfo_l ask what setlocale and nl_langinfo would answer, and leave the
// process's locale (and with it every formatting call) as it is.
std::string CodesetOf(const char* name) {
  const locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return "";
  const char* codeset = nl_langinfo_l(CODESET, locale);
  std::string result = codeset != nullptr ? codeset : "";
  freelocale(locale);
  return result;
}

// A statically linked build loads no locale data, whatever is installed: every locale then
// answers the C locale's codeset, even the built-in C.UTF-8. Such a build reads the codeset
// from the locale's name, the first of LC_ALL, LC_CTYPE and LANG that is set.
std::string CodesetFromLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || name[0] == '\0') continue;
    return LocaleNameIsUtf8(name) ? "UTF-8" : kAsciiCodeset;
  }
  return kAsciiCodeset;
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

std::string HostLocaleCodeset() {
  if (!LocaleNameIsUtf8(CodesetOf("C.UTF-8"))) return CodesetFromLocaleName();
  // A locale that is named but not installed cannot be loaded: the C library's own functions
  // fall back to "C", and so does this.
  const std::string codeset = CodesetOf("");
  return codeset.empty() ? kAsciiCodeset : codeset;
}

bool HostLocaleIsUtf8() {
  return LocaleNameIsUtf8(HostLocaleCodeset());
}

bool CodesetIsAscii(std::string_view codeset) {
  return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII" ||
         codeset.empty();
}

std::string TextForLocale(std::string_view utf8, bool utf8Locale) {
  if (utf8Locale) return std::string(utf8);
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
    out += decoded.valid ? AsciiFor(decoded.codePoint) : "?";
    utf8.remove_prefix(static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace platform::terminal
