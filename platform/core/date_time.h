// The calendar as the PC keeps it.
#pragma once

namespace platform {

// A calendar date and time, as the clock chip and DOS keep it.
struct DateTime {
  int year = 1994, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

}  // namespace platform
