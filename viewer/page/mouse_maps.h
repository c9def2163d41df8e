// What a click stands for: the button bar's cells, the page window's edge rows and the pick
// lists' bottom bar each give the key they replace, and how the reader
// waits before handing it on (one key per press, or one per pause while held).
#pragma once

#include <cstdint>
#include <optional>

#include "viewer/screen/key.h"
#include "viewer/state/page_view.h"

namespace viewer {

enum class ClickPace {
  kWaitRelease,  // one press gives one key
  kPause2,       // Delay(2) before the key: the key repeats while the button is held
  kPause3,
  kPause5,
};

struct ClickKey {
  Key key = Key::kNone;
  ClickPace pace = ClickPace::kWaitRelease;
  friend bool operator==(const ClickKey&, const ClickKey&) = default;
};

// A left click on column 1-80 of the button bar (row 25).
std::optional<ClickKey> ButtonBarKey(std::uint16_t column);

// A click on the page window's first or last text row, outside a pick list.
std::optional<ClickKey> PageEdgeKey(const PageWindowRecord& window, std::uint16_t row, bool left,
                                    bool right);

// A click while a pick list reads its input (its bar on row 21 from column 34).
std::optional<ClickKey> ListBarKey(std::uint16_t row, std::uint16_t column, bool left, bool right);

// The 80 characters of the button bar as stored, before its highlighted words are written.
extern const char kButtonBarText[81];

}  // namespace viewer
