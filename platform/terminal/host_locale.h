// The host's character encoding, as the C library's locale tells it, and our own texts
// (written in UTF-8) put into it: the frontend draws CP437 as Unicode only where the terminal
// takes UTF-8, and the host-side messages lose their accents where it does not.
#pragma once

#include <string>
#include <string_view>

namespace platform::terminal {

// True when the locale the environment selects (LC_ALL, LC_CTYPE, LANG, as setlocale reads
// them) encodes characters in UTF-8. The process's own locale is left as it was.
bool HostLocaleIsUtf8();

// `utf8` as it stands where `utf8_locale` holds; otherwise in ASCII, the French letters
// without their accents, guillemets as double quotes, and any other character as '?'.
std::string TextForLocale(std::string_view utf8, bool utf8_locale);

}  // namespace platform::terminal
