/*
 * Carries out the file services with the wide-character Win32 calls, converting names from UTF-8
 * on the way in and back on the way out. Result turns a call's outcome into 0 or the last error
 * and takes it directly from the call, before other work can replace that error. The existence
 * tests rest on GetAttributes, and the time setter that takes a name on the one that takes a
 * handle. TempFileName uses the system's own routine, while the shared CreateTempFile works
 * through the Host functions here.
 */
#ifdef _WIN32
#include "classlib/fileservices.h"

#include "classlib/fileservices_host.h"
#include "classlib/widetext.h"

#include <windows.h>

namespace FileServices {

namespace {

uint32_t Result(BOOL ok) {
    return ok ? 0 : GetLastError();
}

// The conversion calls may fail without setting an error; a failure must not read as 0.
uint32_t FailureCode() {
    DWORD code = GetLastError();
    return code ? code : ERROR_INVALID_PARAMETER;
}

} // namespace

bool IsHostRootedPath(const std::string&) {
    return false;
}

bool FileExists(const std::string& name) {
    uint32_t attr = GetAttributes(name);
    return attr != faInvalid && !(attr & faDirectory);
}

bool DirectoryExists(const std::string& name) {
    uint32_t attr = GetAttributes(name);
    // faInvalid has every bit set, faDirectory too, so without the first test a missing name would
    // pass as a folder.
    return attr != faInvalid && (attr & faDirectory);
}

uint32_t GetAttributes(const std::string& name) {
    if (name.empty()) return faInvalid;
    // The failure value of this call is 0xFFFFFFFF, the same as faInvalid, so it needs no
    // translation.
    return GetFileAttributesW(ToWideText(name).c_str());
}

uint32_t SetAttributes(const std::string& name, uint32_t attributes) {
    return Result(SetFileAttributesW(ToWideText(name).c_str(), attributes));
}

uint32_t CreateFolder(const std::string& name) {
    return Result(CreateDirectoryW(ToWideText(name).c_str(), nullptr));
}

uint32_t RemoveFolder(const std::string& name) {
    return Result(RemoveDirectoryW(ToWideText(name).c_str()));
}

uint32_t EraseFile(const std::string& name) {
    return Result(DeleteFileW(ToWideText(name).c_str()));
}

uint32_t CopyFileTo(const std::string& source, const std::string& dest, bool failIfExists) {
    return Result(CopyFileW(ToWideText(source).c_str(), ToWideText(dest).c_str(), failIfExists));
}

int64_t FirstMatchSize(const std::string& name) {
    WIN32_FIND_DATAW data;
    // The name may hold wildcards; the first match then supplies the size.
    HANDLE find = FindFirstFileW(ToWideText(name).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return -1;
    FindClose(find);
    // The size comes in two halves: for 5 GiB the high one is 1 and the low one 0x40000000.
    return static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

uint32_t SetLastWriteDos(const std::string& name, uint32_t dosDateTime) {
    // Others may have the file open for reading or writing meanwhile.
    HANDLE file =
        CreateFileW(ToWideText(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    uint32_t result = SetLastWriteDosOf(reinterpret_cast<intptr_t>(file), dosDateTime);
    CloseHandle(file);
    return result;
}

uint32_t SetLastWriteDosOf(intptr_t handle, uint32_t dosDateTime) {
    FILETIME local, utc;
    // Clears what an earlier call left behind, so that FailureCode cannot report an unrelated
    // error.
    SetLastError(0);
    // The DOS value is local time and must become UTC for SetFileTime. The two null arguments
    // leave the creation and access times as they are. The chain stops at the first step that
    // fails.
    if (!DosDateTimeToFileTime(HIWORD(dosDateTime), LOWORD(dosDateTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc) ||
        !SetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, nullptr, &utc))
        return FailureCode();
    return 0;
}

// Zero seconds gives 11644473600 * 10000000 = 116444736000000000 steps, the start of 1970 in file
// time. Nanoseconds below a full step of 100 are dropped.
uint32_t SetLastWriteUtcOf(intptr_t handle, int64_t seconds, uint32_t nanoseconds) {
    // 100-nanosecond steps since 1601-01-01.
    const uint64_t ticks = uint64_t(seconds + 11644473600LL) * 10000000u + nanoseconds / 100;
    FILETIME utc;
    utc.dwLowDateTime = DWORD(ticks);
    utc.dwHighDateTime = DWORD(ticks >> 32);
    SetLastError(0);
    if (!SetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, nullptr, &utc))
        return FailureCode();
    return 0;
}

bool GetLastWriteDos(const std::string& name, uint32_t& dosDateTime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    WORD date, time;
    // DOS dates cover 1980 to 2107 only; a time outside that range fails in the last conversion
    // and leaves dosDateTime untouched.
    if (!GetFileAttributesExW(ToWideText(name).c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    dosDateTime = static_cast<uint32_t>(date) << 16 | time;
    return true;
}

uint32_t FlushFile(intptr_t handle) {
    return Result(FlushFileBuffers(reinterpret_cast<HANDLE>(handle)));
}

std::string TempFolder() {
    return GrowingWideText([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
}

std::string TempFileName(const std::string& folder, const std::string& prefix, uint32_t unique) {
    // The function's own limit: the folder and the name it makes fit MAX_PATH.
    wchar_t buffer[MAX_PATH];
    // The call returns the number used in the name, so 0 means failure.
    if (!GetTempFileNameW(ToWideText(folder).c_str(), ToWideText(prefix).c_str(), unique, buffer))
        return {};
    return FromWideText(buffer);
}

uint32_t Host::ProcessSeed() {
    // Processes started within the same tick still differ by their ids.
    return GetTickCount() ^ GetCurrentProcessId();
}

const uint32_t Host::NameTaken = ERROR_FILE_EXISTS;

uint32_t Host::CreateNewFile(const std::string& name, intptr_t& handle) {
    // The share mode of 0 keeps everyone else out while the handle is open, and CREATE_NEW refuses
    // an existing name instead of opening it.
    HANDLE file = CreateFileW(ToWideText(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // Both codes mean that the name is in use. They are merged into NameTaken's value, as
        // CreateTempFile goes on to the next number for that one only.
        return code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : code;
    }
    handle = reinterpret_cast<intptr_t>(file);
    return 0;
}

uint32_t CloseFile(intptr_t handle) {
    return Result(CloseHandle(reinterpret_cast<HANDLE>(handle)));
}

uint32_t NewFileAttributes() {
    return faArchive;
}

uint32_t SetNewFileAttributes(const std::string& name, uint32_t attributes) {
    return SetAttributes(name, attributes);
}

std::string CurrentFolder() {
    return GrowingWideText(
        [](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

std::string ProgramFileName() {
    // The function cuts the name to the buffer and says so only by filling it.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        // A count below the buffer's size means the name fitted. A count equal to it means a cut
        // name, so the buffer doubles, from 260 to 520 and so on.
        if (n < name.size()) return FromWideText(name.data(), n);
        name.resize(name.size() * 2);
    }
}

std::string ExpandFileName(const std::string& name) {
    // Converted outside the lambda, so that a repeated call need not convert it again.
    const std::wstring wide = ToWideText(name);
    std::string full = GrowingWideText([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
    });
    // If the system cannot expand the name, the caller gets it back unchanged.
    return full.empty() ? name : full;
}

TDriveType DriveType(const std::string& root) {
    return static_cast<TDriveType>(GetDriveTypeW(ToWideText(root).c_str()));
}

int64_t FreeBytesForCaller(const std::string& root) {
    ULARGE_INTEGER available, total, free;
    // The first figure takes the user's disk quota into account, so it may be lower than the
    // volume's free space.
    if (!GetDiskFreeSpaceExW(ToWideText(root).c_str(), &available, &total, &free)) return -1;
    return static_cast<int64_t>(available.QuadPart);
}

int64_t FreeBytesOnVolume(const std::string& root) {
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (!GetDiskFreeSpaceW(ToWideText(root).c_str(), &sectorsPerCluster, &bytesPerSector,
                           &freeClusters, &clusters))
        return -1;
    // The cast makes the whole product 64 bits wide: 512 * 8 * 4194304 is 17179869184, too much
    // for 32 bits.
    return static_cast<int64_t>(bytesPerSector) * sectorsPerCluster * freeClusters;
}

std::string OemToAnsiString(const std::string& oem) {
    // Inside, names are UTF-8: the OEM bytes become the same characters in UTF-8.
    if (oem.empty()) return oem;
    const int size = static_cast<int>(oem.size());
    // The first call only measures. The size is passed explicitly, so no terminator is counted or
    // added.
    int n = MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, nullptr, 0);
    // Text that cannot be converted is returned as it came.
    if (n <= 0) return oem;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, &wide[0], n);
    return FromWideText(wide);
}

} // namespace FileServices
#endif
