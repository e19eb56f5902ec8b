/*
 * Turns the bytes of an install log into UTF-8 text, whichever encoding they were written in; the
 * file reader only loads the bytes and hands them on.
 */
#include "common/win32/installlogtext.h"

#include "classlib/streams.h"
#include "classlib/widetext.h"

#include <windows.h>

namespace tarnwick {

std::string InstallLogText(const std::string& bytes) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    if (bytes.empty()) return bytes;
    const int size = static_cast<int>(bytes.size());
    // With MB_ERR_INVALID_CHARS the call returns 0 at the first malformed sequence, so it serves
    // as a validity test and converts nothing.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0) > 0)
        return bytes;
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &wide[0], n);
    return FromWideText(wide);
}

std::string ReadInstallLog(const std::string& file) {
    TFileStream in(file, fmOpenRead | fmShareDenyWrite);
    std::string bytes(static_cast<size_t>(in.Size()), '\0');
    if (!bytes.empty()) in.ReadBuffer(&bytes[0], static_cast<int32_t>(bytes.size()));
    return InstallLogText(bytes);
}

} // namespace tarnwick
