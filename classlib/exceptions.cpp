/*
 * Turns the OS's last error code into text and throws both as an EOSError. RaiseLastOSError has to
 * run straight after the failed call, since later system calls may replace the code.
 */
#include "classlib/exceptions.h"

#ifdef _WIN32
#include "classlib/widetext.h"

#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

uint32_t LastOSError() {
#ifdef _WIN32
    return GetLastError();
#else
    return static_cast<uint32_t>(errno);
#endif
}

std::string SysErrorMessage(uint32_t errorCode) {
#ifdef _WIN32
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Cuts the line break, blanks and full stops that end a system message; a failed lookup leaves
    // n at 0 and skips this.
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ' ||
                     buffer[n - 1] == L'.'))
        --n;
    std::string text = FromWideText(buffer, n);
    if (buffer) LocalFree(buffer);
    return text;
#else
    return std::strerror(static_cast<int>(errorCode));
#endif
}

void RaiseLastOSError() {
    // Read first, because building the message makes system calls of its own.
    uint32_t code = LastOSError();
    throw EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" + SysErrorMessage(code),
                   code);
}
