// How the writer's messages show characters: by their glyph and code point, with a close
// stand-in that code page 437 has when there is one.
#pragma once

#include <string>
#include <string_view>

namespace book {

// "'€' (U+20AC)"; a character that shows nothing (a blank of another width, a control) is
// named instead of shown: "a no-break space (U+00A0)".
std::string CharacterName(char32_t c);
// Source text with the same meaning made of code page 437 characters ("EUR" for '€', "'" for
// a typographic apostrophe), or empty when there is none.
std::string_view StandIn(char32_t c);
// The error for a character that code page 437 cannot hold, in a name or in a stored line:
// the character, its code point, and the stand-in to write instead, or that there is none.
std::string NotInCodePage(char32_t c, bool name);
// Text for a message between quotes: tabs as \t, other controls as \x{..}.
std::string Visible(std::u32string_view text);

}  // namespace book
