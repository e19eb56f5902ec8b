// The archive log: one line when logging starts and one per confirmed item operation.
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/model/archivemodel.h"

#include "classlib/filepaths.h"

#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

// The moment as the user's regional settings write it; the date alone at midnight.
static std::string DateTimeText() {
#ifdef _WIN32
    SYSTEMTIME st;
    GetLocalTime(&st);
    char date[128] = "", time[128] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    if (st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0) return date;
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, sizeof time);
    return std::string(date) + " " + time;
#else
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    std::string result = text;
    if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0) return result;
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    std::snprintf(text, sizeof text, " %d:%02d:%02d %s", hour12, t.tm_min, t.tm_sec,
                  t.tm_hour < 12 ? "AM" : "PM");
    return result + text;
#endif
}

void TAbArchive::SetLogging(bool flag) {
    Logging = flag;
    LogStream.reset();
    if (!Logging || LogFile.empty()) return;
    try {
        LogStream = std::make_unique<TFileStream>(ToNativePath(LogFile), fmCreate);
        MakeLogEntry(ArchiveName, ltStart);
    } catch (const std::exception&) {
        LogStream.reset();
        throw EAbException(AbLogCreateErrorS);
    }
}

void TAbArchive::MakeLogEntry(const std::string& name, TAbLogType logType) {
    if (!LogStream) return;
    std::string word;
    if (logType <= ltStart)
        word = AbStrRes(AbLogWordBase + logType);
    else if (logType == ltFoundUnhandled)
        word = AbStrRes(AbLogWordFoundUnhandled);
    else
        return;
    // The line goes out whole in one write, however long the name.
    std::string line = name + word + DateTimeText() + "\r\n";
    LogStream->Write(line.data(), static_cast<int32_t>(line.size()));
}
