// The date-time text of the regional settings: the short date, a blank and the long time.
#pragma once

#include <string>

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// The local time now.
TDateTimeParts NowParts();

// Formatted with the user's short date and long time formats; at exact midnight the time is
// left out. Hosts without regional settings use M/D/YYYY h:mm:ss AM.
std::string DateTimeToStr(const TDateTimeParts& when);
