// The archive log: one line when logging starts and one per confirmed item operation.
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/base/utils.h"
#include "archive/model/archivemodel.h"

#include "classlib/datetimetext.h"
#include "classlib/filepaths.h"

// The moment to the second, as the user's regional settings write it.
static std::string DateTimeText() {
    TDateTimeParts now = NowParts();
    now.Millisecond = 0;
    return DateTimeToStr(now);
}

void TAbArchive::SetLogging(bool flag) {
    Logging = flag;
    LogStream.reset();
    if (!Logging || LogFile.empty()) return;
    try {
        LogStream = std::make_unique<TFileStream>(ToNativePath(LogFile), fmCreate);
        // The names are UTF-8; the mark tells readers so, whatever their code page.
        LogStream->WriteBuffer("\xEF\xBB\xBF", 3);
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
    if (LogStream->Write(line.data(), static_cast<int32_t>(line.size())) !=
        static_cast<int32_t>(line.size()))
        AbRaiseWriteError(LogFile);
}
