/*
 * Wraps host-dependent work on files and names, with separate Windows and POSIX branches where the
 * systems differ. The functions share no state. Replacing a file reports failure by its result.
 */
#include "archive/base/hostservices.h"

#include "classlib/fileservices.h"

#ifdef _WIN32
#include "classlib/widetext.h"

#include <windows.h>
#else
#include <cstdio>
#endif

// Inside, text is UTF-8 on every system: the file calls convert at the Windows boundary.
std::string AbUtf8ToAnsi(const std::string& utf8) {
    return utf8;
}

std::string AbOemNameToAnsi(const std::string& oem) {
    return FileServices::OemToAnsiString(oem);
}

std::string AbProgramFolder() {
    std::string name = FileServices::ProgramFileName();
    // 'C:\Apps\run.exe' gives 'C:\Apps'; a name without a separator gives an empty string.
    size_t p = name.find_last_of("\\/");
    return p == std::string::npos ? std::string() : name.substr(0, p);
}

bool AbReplaceFile(const std::string& source, const std::string& dest) {
#ifdef _WIN32
    return MoveFileExW(ToWideText(source).c_str(), ToWideText(dest).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
#else
    return std::rename(ToNativePath(source).c_str(), ToNativePath(dest).c_str()) == 0;
#endif
}

char AbForbiddenNameChar(const std::string& relativePath) {
#ifdef _WIN32
    for (char c : relativePath) {
        // Plain char may be signed, and UTF-8 bytes from 0x80 up would then compare below 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        // A NUL is reported as '?', because 0 already means that nothing is forbidden.
        if (u < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
            return c == 0 ? '?' : c;
    }
#else
    (void)relativePath;
#endif
    return 0;
}
