#include "archive/base/hostservices.h"

#include "classlib/fileservices.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

#include <vector>

std::string AbUtf8ToAnsi(const std::string& utf8) {
#ifdef _WIN32
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0) return utf8;
    std::vector<wchar_t> wide(size_t(n) + 1);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (m <= 0) return utf8;
    std::string ansi(size_t(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), n, &ansi[0], m, nullptr, nullptr);
    return ansi;
#else
    return utf8;
#endif
}

std::string AbOemNameToAnsi(const std::string& oem) {
#ifdef _WIN32
    if (!AreFileApisANSI()) return oem;
#endif
    return FileServices::OemToAnsiString(oem);
}

std::string AbProgramFolder() {
#ifdef _WIN32
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string name(path, n < sizeof path ? n : 0);
#else
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name(path, n > 0 ? size_t(n) : 0);
#endif
    size_t p = name.find_last_of("\\/");
    return p == std::string::npos ? std::string() : name.substr(0, p);
}

bool AbReplaceFile(const std::string& source, const std::string& dest) {
#ifdef _WIN32
    return MoveFileExA(source.c_str(), dest.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
#else
    return std::rename(ToNativePath(source).c_str(), ToNativePath(dest).c_str()) == 0;
#endif
}
