// A fresh scratch folder under the temporary folder, removed with its content at the end.
#pragma once

#include "classlib/widetext.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

// Deletes a file or a folder with everything in it.
inline void DeleteTree(const std::string& path) {
    // pFrom is a list of paths closed by an empty one, so it needs two nulls: this one and the one
    // c_str() supplies.
    std::wstring from = ToWideText(path) + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // These flags suppress questions, error boxes and the progress window, any of which could hold
    // up an unattended test. The result is not reported.
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&op);
}

// True for a file and for a folder alike; FolderExists tells them apart.
inline bool PathExists(const std::string& path) {
    return GetFileAttributesW(ToWideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool FolderExists(const std::string& path) {
    DWORD a = GetFileAttributesW(ToWideText(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Ignores case, so "A.TXT" equals "a.txt".
inline bool SameText(const std::string& a, const std::string& b) {
    return lstrcmpiW(ToWideText(a).c_str(), ToWideText(b).c_str()) == 0;
}

class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        wchar_t name[MAX_PATH];
        // With 0 as its number, GetTempFileNameW picks an unused name and creates an empty file
        // there. That file has to go before a folder can take the name.
        GetTempFileNameW(temp, L"cw", 0, name);
        DeleteFileW(name);
        CreateDirectoryW(name, nullptr);
        path_ = FromWideText(name);
    }
    ~ScratchFolder() { DeleteTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Only joins the text: folder / "a.txt" creates nothing.
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Any failure to open gives "<missing>", including a file that another handle holds open for
// writing. An empty file gives an empty string, and null bytes are kept.
inline std::string ReadWholeFile(const std::string& path) {
    HANDLE h = CreateFileW(ToWideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    CloseHandle(h);
    return text;
}

// A file written UTF-16LE with its byte-order mark, as UTF-8; "<not UTF-16>" without the mark.
inline std::string ReadUtf16File(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    // An odd byte count is refused as well, since it would split a unit. A file that cannot be
    // opened also ends here, because "<missing>" does not start with the mark.
    if (bytes.compare(0, 2, "\xFF\xFE") != 0 || bytes.size() % 2) return "<not UTF-16>";
    std::wstring wide((bytes.size() - 2) / 2, L'\0');
    // The low byte comes first: after the mark, 41 00 becomes 0x0041. The unsigned casts keep
    // bytes from 0x80 up from being sign-extended into the other half.
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                       static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    // The length is passed explicitly, so n counts no terminator. A file with only the mark gives
    // 0 and skips the second call.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n), '\0');
    if (n)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n,
                            nullptr, nullptr);
    return text;
}

// Replaces an existing file, but the folder must already exist.
inline void WriteWholeFile(const std::string& path, const std::string& text) {
    HANDLE h =
        CreateFileW(ToWideText(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(h);
}
