// The host's character encoding, as the environment's locale names it, and our own texts
// (written in UTF-8) put into it: the frontend draws CP437 as Unicode only where the terminal
// takes UTF-8, and the host-side messages lose their accents where it does not.
#pragma once

#include <string>
#include <string_view>

namespace platform::terminal {

// True when the locale name `name` (such as "fr_FR.UTF-8", "C.utf8" or "UTF-8") has UTF-8 as
// its codeset, however the codeset is spelt. A name without a codeset is not UTF-8.
bool LocaleNameIsUtf8(std::string_view name);

// True when the character set of the locale the environment selects (LC_ALL, LC_CTYPE, LANG,
// as the C library reads them) is UTF-8. The locale is looked up as setlocale(LC_CTYPE, "")
// would, without making it the process's own: a locale that is named but not installed is
// the C locale, ASCII, as for every other program on the system.
bool HostLocaleIsUtf8();

// The character set of that locale as the C library names it ("UTF-8", "ISO-8859-15",
// "ANSI_X3.4-1968" for ASCII); the C locale's, ASCII, where the locale is not installed.
std::string HostLocaleCodeset();

// True when `codeset` is ASCII under one of the names the C library gives it.
bool CodesetIsAscii(std::string_view codeset);

// `utf8` as it stands where `utf8Locale` holds; otherwise in ASCII, the French letters
// without their accents, guillemets as double quotes, and any other character as '?'.
std::string TextForLocale(std::string_view utf8, bool utf8Locale);

}  // namespace platform::terminal
