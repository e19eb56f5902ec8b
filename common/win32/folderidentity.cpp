#include "common/win32/folderidentity.h"

#include "classlib/widetext.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>

namespace tarnwick {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A W call that fills a buffer and returns the length it needs when the buffer is short.
template <class Call> std::wstring Filled(Call call) {
    std::wstring out(MAX_PATH, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        // Both path calls return the length without the null when the text fits, and the size
        // including the null when it does not. So n below the buffer size means success, and any
        // other n is the size for the next try.
        const DWORD n = call(&out[0], DWORD(out.size()));
        if (n == 0) return {};
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.assign(n, L'\0');
    }
    return {};
}

std::wstring NormalWide(const std::string& folder, bool longNames = true) {
    if (PathFormOf(folder) != TPathForm::pfFull) return {};
    const std::wstring typed = ToWideText(folder);
    std::wstring full = Filled([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(typed.c_str(), size, buffer, nullptr);
    });
    if (full.empty()) return {};

    // Doubled separators go (the two of a "\\server" name stay), and so does a trailing one.
    std::wstring s;
    s.reserve(full.size());
    for (size_t i = 0; i < full.size(); ++i) {
        const wchar_t c = full[i] == L'/' ? L'\\' : full[i];
        if (c == L'\\' && i > 1 && s.back() == L'\\') continue;
        s += c;
    }
    const bool driveRoot = s.size() == 3 && s[1] == L':';
    if (s.size() > 2 && s.back() == L'\\' && !driveRoot) s.pop_back();

    // An existing folder spelled with short names gets its long ones.
    if (!longNames) return s;
    std::wstring longForm = Filled(
        [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(s.c_str(), buffer, size); });
    return longForm.empty() ? s : longForm;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

HANDLE OpenToQuery(const std::wstring& folder) {
    return CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The file index alone, which the file system keeps with the file. Under Wine the volume
// serial of GetFileInformationByHandle is a trip to the mount manager, ten times the cost of
// this, so folders are told apart by index first.
bool IndexOf(const std::wstring& folder, uint64_t& index) {
    HANDLE h = OpenToQuery(folder);
    if (h == INVALID_HANDLE_VALUE) return false;
    IO_STATUS_BLOCK io;
    FILE_INTERNAL_INFORMATION info;
    const bool ok =
        NT_SUCCESS(NtQueryInformationFile(h, &io, &info, sizeof info, FileInternalInformation));
    CloseHandle(h);
    if (ok) index = uint64_t(info.IndexNumber.QuadPart);
    return ok;
}

// The volume serial and file index of an existing folder; false when it cannot be opened or
// its file system gives no index.
bool Identify(const std::wstring& folder, DWORD& volume, DWORD& high, DWORD& low) {
    HANDLE h = OpenToQuery(folder);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0) return false;
    volume = info.dwVolumeSerialNumber;
    high = info.nFileIndexHigh;
    low = info.nFileIndexLow;
    return true;
}

} // namespace

TPathForm PathFormOf(const std::string& folder) {
    if (folder.empty()) return TPathForm::pfEmpty;
    if (folder.size() >= 3 && IsDriveLetter(folder[0]) && folder[1] == ':' &&
        IsSeparator(folder[2]))
        return TPathForm::pfFull;
    if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1]))
        return TPathForm::pfFull;
    // "C:Tarnwick" and a bare "C:" arrive here, because no separator follows the colon.
    if (IsSeparator(folder[0]) || (folder.size() >= 2 && folder[1] == ':'))
        return TPathForm::pfDriveRelative;
    return TPathForm::pfRelative;
}

std::string NormalFolder(const std::string& folder) {
    return FromWideText(NormalWide(folder));
}

bool IsUncFolder(const std::string& normalFolder) {
    return normalFolder.size() >= 2 && normalFolder[0] == '\\' && normalFolder[1] == '\\';
}

bool IsRootFolder(const std::string& normalFolder) {
    if (normalFolder.size() == 3 && normalFolder[1] == ':') return true;
    if (!IsUncFolder(normalFolder)) return false;
    // The search starts behind the leading "\\" and finds the end of the server name. A further
    // separator means a folder below the share: "\\server\share\x" is no root.
    const size_t server = normalFolder.find('\\', 2);
    return server == std::string::npos || normalFolder.find('\\', server + 1) == std::string::npos;
}

TFolderKey::TFolderKey(const std::string& folder, TNames names)
    : normal_(NormalWide(folder, names == TNames::nLookUpLong)) {}

bool TFolderKey::SameName(const TFolderKey& other) const {
    return !Empty() && !other.Empty() && SameText(normal_, other.normal_);
}

bool TFolderKey::Identity(Id& id) const {
    if (identified_ < 0) identified_ = !Empty() && Identify(normal_, id_.volume, id_.high, id_.low);
    id = id_;
    return identified_ > 0;
}

bool TFolderKey::Index(uint64_t& index) const {
    if (indexed_ < 0) indexed_ = !Empty() && IndexOf(normal_, index_);
    index = index_;
    return indexed_ > 0;
}

bool TFolderKey::Same(const TFolderKey& other) const {
    if (Empty() || other.Empty()) return false;
    if (SameText(normal_, other.normal_)) return true;
    // One folder has one index however it is reached: different indexes, different folders.
    uint64_t ia, ib;
    if (Index(ia) && other.Index(ib) && ia != ib) return false;
    Id a, b;
    return Identity(a) && other.Identity(b) && a.volume == b.volume && a.high == b.high &&
           a.low == b.low;
}

bool SameFolderName(const std::string& a, const std::string& b) {
    return TFolderKey(a).SameName(TFolderKey(b));
}

bool SameFolder(const std::string& a, const std::string& b) {
    return TFolderKey(a).Same(TFolderKey(b));
}

bool FolderWithin(const std::string& folder, const std::string& parent) {
    const std::wstring f = NormalWide(folder), p = NormalWide(parent);
    if (f.empty() || p.empty() || f.size() < p.size()) return false;
    if (!SameText(f.substr(0, p.size()), p)) return false;
    // An equal beginning is not enough: "C:\Foobar" starts with "C:\Foo", but its next character
    // is 'b', not a separator. A drive root already ends in one, so anything that starts with it
    // lies within.
    return f.size() == p.size() || p.back() == L'\\' || f[p.size()] == L'\\';
}

} // namespace tarnwick
