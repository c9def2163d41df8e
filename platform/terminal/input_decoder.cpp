#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "codepage/cp437.h"
#include "platform/pc/screen_snapshot.h"

namespace platform::terminal {

namespace {

constexpr char kEsc = '\x1b';

enum class Match { kComplete, kNotMine, kPartial };

// An SGR mouse report as the terminal sends it.
struct SgrMouse {
  int code = 0;
  int x = 1, y = 1;  // 1-based
  bool release = false;
};

// What a recogniser found at the front of the bytes: a key, a mouse report, a character the
// PC cannot take, or a complete sequence that means nothing to a PC (skipped).
using Recognition = std::variant<std::monostate, Key, SgrMouse, UntypableCharacter>;
struct Recognised {
  Match match = Match::kNotMine;
  std::size_t length = 0;
  Recognition what;
};

Recognised Partial() {
  return Recognised{Match::kPartial, 0, {}};
}
Recognised NotMine() {
  return Recognised{Match::kNotMine, 0, {}};
}
Recognised Complete(std::size_t length, Recognition what) {
  return Recognised{Match::kComplete, length, what};
}

// ESC [ or ESC O, its parameters and its final byte.
struct ControlSequence {
  char marker = 0;  // a private marker: < = > ?
  std::array<int, 8> params{};
  int paramCount = 0;
  char final = 0;
  std::size_t length = 0;

  int Param(int i, int fallback) const {
    return i < paramCount && params[i] > 0 ? params[i] : fallback;
  }
};

// Longest sequence worth waiting for; anything longer is noise.
constexpr std::size_t kMaxSequence = 48;

// Parses the parameters and final byte of a sequence whose introducer (ESC [ or ESC O) is
// at the front of `s`.
Match ParseSequence(std::string_view s, ControlSequence& out) {
  std::size_t i = 2;
  if (s[1] == '[' && i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?')) {
    out.marker = s[i++];
  }
  bool inParam = false;
  for (; i < s.size() && i < kMaxSequence; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (!inParam && out.paramCount < static_cast<int>(out.params.size())) ++out.paramCount;
      inParam = true;
      int& p = out.params[std::max(out.paramCount - 1, 0)];
      p = std::min(p * 10 + (c - '0'), 99999);
    } else if (c == ';' || c == ':') {
      if (!inParam && out.paramCount < static_cast<int>(out.params.size())) ++out.paramCount;
      inParam = false;
    } else if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      // rxvt ends shifted keys with '$', which elsewhere is an intermediate byte; we never ask
      // the terminal anything whose answer would use it so.
      out.final = c;
      out.length = i + 1;
      return Match::kComplete;
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes: none of the keys we know uses them
    } else {
      return Match::kNotMine;  // a control byte inside: the sequence was cut short
    }
  }
  return i >= kMaxSequence ? Match::kNotMine : Match::kPartial;
}

std::optional<KeyName> LetterKey(char final) {
  switch (final) {
    case 'A':
      return KeyName::kUp;
    case 'B':
      return KeyName::kDown;
    case 'C':
      return KeyName::kRight;
    case 'D':
      return KeyName::kLeft;
    case 'H':
      return KeyName::kHome;
    case 'F':
      return KeyName::kEnd;
    case 'P':
      return KeyName::kF1;
    case 'Q':
      return KeyName::kF2;
    case 'R':
      return KeyName::kF3;
    case 'S':
      return KeyName::kF4;
    default:
      return std::nullopt;
  }
}

// rxvt's shifted (CSI a-d) and controlled (SS3 a-d) arrows.
std::optional<KeyName> RxvtArrow(char final) {
  switch (final) {
    case 'a':
      return KeyName::kUp;
    case 'b':
      return KeyName::kDown;
    case 'c':
      return KeyName::kRight;
    case 'd':
      return KeyName::kLeft;
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ keys. Function keys 13-20 (codes 25-34) are the shifted ones: Shift+F1-F8 on the
// Linux console and under xterm's older forms, Shift+F3-F10 under rxvt (whose Shift+F1 and
// F2 are indistinguishable from F11 and F12).
std::optional<Key> TildeKey(int code, Modifiers modifiers, TerminalKind kind) {
  auto named = [&](KeyName name) { return Key{name, 0, modifiers}; };
  switch (code) {
    case 1:
    case 7:
      return named(KeyName::kHome);
    case 2:
      return named(KeyName::kInsert);
    case 3:
      return named(KeyName::kDelete);
    case 4:
    case 8:
      return named(KeyName::kEnd);
    case 5:
      return named(KeyName::kPageUp);
    case 6:
      return named(KeyName::kPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return named(FunctionKey(code - 10));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return named(FunctionKey(code - 11));
    case 23:
    case 24:
      return named(FunctionKey(code - 12));
    default:
      break;
  }
  constexpr std::array<int, 8> kShiftedCodes = {25, 26, 28, 29, 31, 32, 33, 34};
  const auto it = std::find(kShiftedCodes.begin(), kShiftedCodes.end(), code);
  if (it == kShiftedCodes.end()) return std::nullopt;
  const int first = kind == TerminalKind::kRxvt ? 3 : 1;
  modifiers.shift = true;
  return Key{FunctionKey(first + static_cast<int>(it - kShiftedCodes.begin())), 0, modifiers};
}

// A character typed from 80h up: the CP437 character's key, or an untypable character when
// CP437 has no glyph for it or only one of its control range.
Recognition NonAsciiCharacter(char32_t codePoint, Modifiers modifiers = {}) {
  const auto byte = cp437::FromUnicode(codePoint);
  if (!byte || *byte < 0x20) return UntypableCharacter{codePoint};
  return Key{KeyName::kCharacter, *byte, modifiers};
}

// A key given by its Unicode code point and modifiers (CSI u and xterm's modifyOtherKeys).
Recognition CodePointKey(int codePoint, Modifiers modifiers) {
  if (codePoint < 0x80) {
    Key key = KeyForAsciiByte(static_cast<std::uint8_t>(codePoint));
    key.modifiers.shift = key.modifiers.shift || modifiers.shift;
    key.modifiers.alt = key.modifiers.alt || modifiers.alt;
    key.modifiers.ctrl = key.modifiers.ctrl || modifiers.ctrl;
    if (key.name == KeyName::kCharacter && key.modifiers.shift && key.character >= 'a' &&
        key.character <= 'z' && !key.modifiers.ctrl && !key.modifiers.alt) {
      key.character = static_cast<std::uint8_t>(key.character - 'a' + 'A');
    }
    return key;
  }
  // No character: beyond Unicode, or one half of a UTF-16 pair.
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
  return NonAsciiCharacter(static_cast<char32_t>(codePoint), modifiers);
}

// Linux console F1-F5: ESC [ [ A-E.
Recognised RecogniseLinuxFunctionKey(std::string_view s) {
  if (s.size() < 3 || s[1] != '[' || s[2] != '[') return NotMine();
  if (s.size() < 4) return Partial();
  if (s[3] < 'A' || s[3] > 'E') return NotMine();
  return Complete(4, Key{FunctionKey(s[3] - 'A' + 1), 0, {}});
}

Recognised RecogniseCsi(std::string_view s, TerminalKind kind) {
  if (s.size() < 2 || s[1] != '[') return NotMine();
  if (s.size() == 2) return Partial();
  ControlSequence seq;
  const Match match = ParseSequence(s, seq);
  if (match != Match::kComplete) return Recognised{match, 0, {}};
  const std::size_t n = seq.length;
  if (seq.marker == '<') {
    if ((seq.final != 'M' && seq.final != 'm') || seq.paramCount < 3) return Complete(n, {});
    return Complete(n, SgrMouse{seq.params[0], seq.params[1], seq.params[2], seq.final == 'm'});
  }
  if (seq.marker != 0) return Complete(n, {});
  const Modifiers mods = ModifiersFromParameter(seq.Param(1, 1));
  switch (seq.final) {
    case '~':
      if (seq.Param(0, 0) == 27 && seq.paramCount >= 3) {
        return Complete(n, CodePointKey(seq.params[2], mods));
      }
      if (auto key = TildeKey(seq.Param(0, 0), mods, kind)) return Complete(n, *key);
      return Complete(n, {});
    case '^':
    case '$':
    case '@': {
      Modifiers rxvtMods;
      rxvtMods.ctrl = seq.final != '$';
      rxvtMods.shift = seq.final != '^';
      if (auto key = TildeKey(seq.Param(0, 0), rxvtMods, kind)) return Complete(n, *key);
      return Complete(n, {});
    }
    case 'u':
      return Complete(n, CodePointKey(seq.Param(0, 0), mods));
    case 'Z':
      return Complete(n,
                      Key{KeyName::kTab, 0, {.shift = true, .alt = mods.alt, .ctrl = mods.ctrl}});
    default:
      break;
  }
  if (auto name = LetterKey(seq.final)) return Complete(n, Key{*name, 0, mods});
  if (auto name = RxvtArrow(seq.final)) return Complete(n, Key{*name, 0, {.shift = true}});
  return Complete(n, {});
}

// The application keypad's keys as SS3 sends them.
std::optional<Key> KeypadKey(char final) {
  if (final == 'M') return Key{KeyName::kEnter, 0, {}};
  if (final >= 'p' && final <= 'y')
    return KeyForAsciiByte(static_cast<std::uint8_t>('0' + final - 'p'));
  switch (final) {
    case 'j':
      return KeyForAsciiByte('*');
    case 'k':
      return KeyForAsciiByte('+');
    case 'l':
      return KeyForAsciiByte(',');
    case 'm':
      return KeyForAsciiByte('-');
    case 'n':
      return KeyForAsciiByte('.');
    case 'o':
      return KeyForAsciiByte('/');
    case 'X':
      return KeyForAsciiByte('=');
    default:
      return std::nullopt;
  }
}

Recognised RecogniseSs3(std::string_view s) {
  if (s.size() < 2 || s[1] != 'O') return NotMine();
  if (s.size() == 2) return Partial();
  ControlSequence seq;
  const Match match = ParseSequence(s, seq);
  if (match != Match::kComplete) return Recognised{match, 0, {}};
  // Modified SS3 keys carry the modifier as their last (often only) parameter.
  const Modifiers mods =
      ModifiersFromParameter(seq.paramCount > 0 ? seq.params[seq.paramCount - 1] : 1);
  if (auto name = LetterKey(seq.final)) return Complete(seq.length, Key{*name, 0, mods});
  if (auto name = RxvtArrow(seq.final)) return Complete(seq.length, Key{*name, 0, {.ctrl = true}});
  if (auto key = KeypadKey(seq.final)) return Complete(seq.length, *key);
  return Complete(seq.length, {});
}

// An escape sequence proper: ESC followed by [ or O.
Recognised RecogniseSequence(std::string_view s, TerminalKind kind) {
  for (Recognised r : {RecogniseLinuxFunctionKey(s), RecogniseCsi(s, kind), RecogniseSs3(s)}) {
    if (r.match != Match::kNotMine) return r;
  }
  return NotMine();
}

Key WithAlt(Key key) {
  key.modifiers.alt = true;
  return key;
}

// Alt with the key whose character is the low seven bits of `eighthBit`.
Key EighthBitAlt(char32_t eighthBit) {
  return WithAlt(KeyForAsciiByte(static_cast<std::uint8_t>(eighthBit & 0x7F)));
}

// One character typed: an ASCII byte, a character of the locale that CP437 can show, or one
// it cannot (untypable); or a byte or code point that the locale cannot type, read as
// eighth-bit Alt (see input_decoder.h).
Recognised RecogniseCharacter(std::string_view s, LocaleCharacters locale) {
  const auto byte = static_cast<std::uint8_t>(s[0]);
  // LF is the keypad's Enter (alacritty, a terminal in line-feed mode); Ctrl+J, which also
  // sends it, means nothing of its own to the PC's programs.
  if (byte == '\n') return Complete(1, Key{KeyName::kEnter, 0, {}});
  if (byte < 0x80) return Complete(1, KeyForAsciiByte(byte));
  if (locale == LocaleCharacters::kEightBit) {
    if (byte < 0xA0) return Complete(1, EighthBitAlt(byte));
    return Complete(1, NonAsciiCharacter(static_cast<char32_t>(byte)));
  }
  const cp437::Utf8Decoded decoded = cp437::DecodeUtf8(s);
  if (!decoded.valid) {
    if (decoded.length == 0) return Partial();
    return Complete(1, EighthBitAlt(byte));  // no UTF-8 starts so: a raw eighth-bit Alt
  }
  const auto length = static_cast<std::size_t>(decoded.length);
  const char32_t highestAlt = locale == LocaleCharacters::kUtf8 ? 0x9F : 0xFF;
  if (decoded.codePoint <= highestAlt) return Complete(length, EighthBitAlt(decoded.codePoint));
  return Complete(length, NonAsciiCharacter(decoded.codePoint));
}

// ESC followed by something: a sequence, Alt with a key, or the Esc key itself.
Recognised RecogniseEscape(std::string_view s, TerminalKind kind, LocaleCharacters locale) {
  if (s.size() == 1) return Partial();
  // The Linux console's keymap sends ESC TAB for Shift+Tab, where it has no Alt+Tab to send.
  if (kind == TerminalKind::kLinuxConsole && s[1] == '\t') {
    return Complete(2, Key{KeyName::kTab, 0, {.shift = true}});
  }
  const Recognised sequence = RecogniseSequence(s, kind);
  if (sequence.match != Match::kNotMine) return sequence;
  if (s[1] == kEsc) {
    // rxvt sends Alt with a cursor key as ESC and the key's own sequence.
    const Recognised inner = RecogniseSequence(s.substr(1), kind);
    if (inner.match == Match::kPartial || s.size() == 2) return Partial();
    if (inner.match == Match::kComplete && std::holds_alternative<Key>(inner.what)) {
      return Complete(inner.length + 1, WithAlt(std::get<Key>(inner.what)));
    }
    return Complete(1, Key{KeyName::kEscape, 0, {}});
  }
  const Recognised inner = RecogniseCharacter(s.substr(1), locale);
  if (inner.match != Match::kComplete) return inner;
  if (std::holds_alternative<Key>(inner.what)) {
    return Complete(inner.length + 1, WithAlt(std::get<Key>(inner.what)));
  }
  // Alt with a character the PC cannot take is that character still.
  return Complete(inner.length + 1, inner.what);
}

// What pending bytes that never completed mean once the timeout has passed.
Recognised DecideAfterTimeout(std::string_view s) {
  if (s[0] != kEsc) {
    // A byte that would begin a UTF-8 sequence, and nothing after it: a raw eighth-bit Alt.
    // A sequence cut after more bytes than that is dropped whole.
    if (s.size() == 1) return Complete(1, EighthBitAlt(static_cast<std::uint8_t>(s[0])));
    return Complete(s.size(), {});
  }
  if (s.size() == 1 || s[1] == kEsc) return Complete(1, Key{KeyName::kEscape, 0, {}});
  // ESC [ or ESC O that went no further: the user typed Alt with that key.
  const auto second = static_cast<std::uint8_t>(s[1]);
  if (second < 0x80) return Complete(2, WithAlt(KeyForAsciiByte(second)));
  return Complete(1, Key{KeyName::kEscape, 0, {}});
}

}  // namespace

TerminalKind TerminalKindFromTerm(std::string_view term) {
  if (term == "linux") return TerminalKind::kLinuxConsole;
  if (term.starts_with("rxvt") || term.starts_with("urxvt")) return TerminalKind::kRxvt;
  if (term.starts_with("screen") || term.starts_with("tmux")) return TerminalKind::kTmux;
  return TerminalKind::kXterm;
}

Modifiers ModifiersFromConsoleShiftState(std::uint8_t state) {
  constexpr int kShift = 0, kCtrl = 2, kAlt = 3, kShiftLeft = 4, kShiftRight = 5, kCtrlLeft = 6,
                kCtrlRight = 7;
  auto bit = [&](int n) { return (state >> n & 1) != 0; };
  return Modifiers{bit(kShift) || bit(kShiftLeft) || bit(kShiftRight), bit(kAlt),
                   bit(kCtrl) || bit(kCtrlLeft) || bit(kCtrlRight)};
}

std::vector<InputEvent> InputDecoder::Feed(std::string_view bytes, const Modifiers& held) {
  pending_.append(bytes);
  return Decode(false, held);
}

std::vector<InputEvent> InputDecoder::Expire(std::chrono::milliseconds sinceLastByte) {
  if (pending_.empty() || sinceLastByte < kEscapeTimeout) return {};
  return Decode(true, {});
}

std::vector<InputEvent> InputDecoder::Decode(bool timedOut, const Modifiers& held) {
  std::vector<InputEvent> events;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    Recognised r =
        rest[0] == kEsc ? RecogniseEscape(rest, kind_, locale_) : RecogniseCharacter(rest, locale_);
    if (r.match == Match::kPartial) {
      if (!timedOut) break;
      r = DecideAfterTimeout(rest);
    }
    if (r.match != Match::kComplete) r = Complete(1, {});
    at += r.length;
    if (Key* key = std::get_if<Key>(&r.what)) {
      if (key->name != KeyName::kCharacter && key->modifiers == Modifiers{}) key->modifiers = held;
      events.emplace_back(ToKeyStroke(*key));
    } else if (const SgrMouse* report = std::get_if<SgrMouse>(&r.what)) {
      HandleMouseReport(report->code, report->x, report->y, report->release, events);
    } else if (const auto* character = std::get_if<UntypableCharacter>(&r.what)) {
      events.emplace_back(*character);
    }
  }
  pending_.erase(0, at);
  return events;
}

void InputDecoder::HandleMouseReport(int code, int x, int y, bool release,
                                     std::vector<InputEvent>& events) {
  constexpr int kMotion = 32, kWheel = 64, kShift = 4, kAlt = 8, kCtrl = 16;
  if (code >= kWheel) {
    // The wheel and the extra buttons mean nothing to the PC's driver. A notch is a press
    // alone (no release follows); the modifiers held with it are the terminal's business.
    const int wheelButton = code & ~(kShift | kAlt | kCtrl);
    if (wheel_ != WheelTurns::kArrowKeys || release || wheelButton > kWheel + 1) return;
    const Key arrow{wheelButton == kWheel ? KeyName::kUp : KeyName::kDown, 0, {}};
    for (int i = 0; i < kKeysPerWheelNotch; ++i) events.emplace_back(ToKeyStroke(arrow));
    return;
  }
  // "No button" with a press's final byte is a motion: xterm's form sets the motion bit too
  // (35), rxvt-unicode's does not and sets every modifier bit instead (31).
  constexpr int kNoButton = 3;
  const bool noButtonMotion = (code & kMotion) == 0 && (code & 3) == kNoButton && !release;
  MouseEvent event;
  event.column = x - 1;
  event.row = y - 1;
  event.shift = (code & kShift) != 0 && !noButtonMotion;
  const bool inside = event.column >= 0 && event.column < ScreenSnapshot::kColumns &&
                      event.row >= 0 && event.row < ScreenSnapshot::kRows;
  event.column = std::clamp(event.column, 0, ScreenSnapshot::kColumns - 1);
  event.row = std::clamp(event.row, 0, ScreenSnapshot::kRows - 1);
  constexpr std::array<std::uint8_t, 4> kButtonOf = {button::kLeft, button::kMiddle, button::kRight,
                                                     0};
  const std::uint8_t reported = kButtonOf[code & 3];
  if ((code & kMotion) != 0 || noButtonMotion) {
    event.kind = MouseEvent::Kind::kMove;
    events.emplace_back(event);
  } else if (release) {
    // A release lets go of every button: tmux drops the events of a second button held
    // with the first, which would otherwise stay pressed for ever.
    event.kind = MouseEvent::Kind::kRelease;
    for (std::uint8_t b : {reported, button::kLeft, button::kRight, button::kMiddle}) {
      if ((buttonsHeld_ & b) == 0) continue;
      buttonsHeld_ = static_cast<std::uint8_t>(buttonsHeld_ & ~b);
      event.button = b;
      events.emplace_back(event);
    }
  } else if (reported != 0 && inside) {
    // A press beyond the PC's screen (a terminal larger than 80 x 25) is nobody's click.
    event.kind = MouseEvent::Kind::kPress;
    event.button = reported;
    buttonsHeld_ |= reported;
    events.emplace_back(event);
  }
}

}  // namespace platform::terminal
