/*
 * Reads the local wall clock into separate date and time parts and turns such parts into text. On
 * Windows the text follows the user's locale; elsewhere it is always month/day/year with a 12-hour
 * clock. The two functions share no state.
 */
#include "classlib/datetimetext.h"

#ifdef _WIN32
#include "classlib/widetext.h"

#include <windows.h>
#else
#include <cstdio>
#include <ctime>
#include <sys/time.h>
#endif

TDateTimeParts NowParts() {
    TDateTimeParts p;
#ifdef _WIN32
    SYSTEMTIME st;
    GetLocalTime(&st);
    p.Year = st.wYear;
    p.Month = st.wMonth;
    p.Day = st.wDay;
    p.Hour = st.wHour;
    p.Minute = st.wMinute;
    p.Second = st.wSecond;
    p.Millisecond = st.wMilliseconds;
#else
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &tm);
    // tm counts years from 1900 and months from 0.
    p.Year = tm.tm_year + 1900;
    p.Month = tm.tm_mon + 1;
    p.Day = tm.tm_mday;
    p.Hour = tm.tm_hour;
    p.Minute = tm.tm_min;
    p.Second = tm.tm_sec;
    p.Millisecond = static_cast<int>(tv.tv_usec / 1000);
#endif
    return p;
}

std::string DateTimeToStr(const TDateTimeParts& when) {
    // Exactly midnight prints the date alone; a single millisecond past it brings the time back,
    // as 12:00:00 AM in the fixed format.
    bool midnight = when.Hour == 0 && when.Minute == 0 && when.Second == 0 && when.Millisecond == 0;
#ifdef _WIN32
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(when.Year);
    st.wMonth = static_cast<WORD>(when.Month);
    st.wDay = static_cast<WORD>(when.Day);
    st.wHour = static_cast<WORD>(when.Hour);
    st.wMinute = static_cast<WORD>(when.Minute);
    st.wSecond = static_cast<WORD>(when.Second);
    st.wMilliseconds = static_cast<WORD>(when.Millisecond);
    wchar_t date[128] = L"", time[128] = L"";
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128);
    std::string text = FromWideText(date);
    if (!midnight) {
        GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128);
        text += ' ';
        text += FromWideText(time);
    }
    return text;
#else
    char text[96];
    int n = std::snprintf(text, sizeof text, "%d/%d/%d", when.Month, when.Day, when.Year);
    if (!midnight) {
        // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 becomes 1.
        int hour12 = when.Hour % 12 == 0 ? 12 : when.Hour % 12;
        // n is the date's length, so the time overwrites its terminating NUL.
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %d:%02d:%02d %s", hour12,
                      when.Minute, when.Second, when.Hour < 12 ? "AM" : "PM");
    }
    return text;
#endif
}
