// File and folder services of the host. The Win32 implementation is the real one; the
// POSIX one lets the portable code run natively: there '\' and '/' both separate, a path
// starting with '/' is absolute, the ANSI code page is UTF-8, and the read-only
// attribute is the absence of write permission.
// Routines returning uint32_t give the OS error code of the failing call, 0 on success.
#pragma once

#include "classlib/filepaths.h"

#include <cstdint>
#include <string>

namespace FileServices {

// File attributes, as the Windows file system reports them.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faVolumeID = 0x08;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;
constexpr uint32_t faNormal = 0x80;
constexpr uint32_t faInvalid = 0xFFFFFFFF;

// Drive types, numbered as the Windows drive-type query numbers them.
enum TDriveType : uint32_t {
    dtUnknown = 0,
    dtNoRootDir = 1,
    dtRemovable = 2,
    dtFixed = 3,
    dtRemote = 4,
    dtCDRom = 5,
    dtRamDisk = 6
};

// '/' separates folders as well as '\' (POSIX hosts).
#ifdef _WIN32
constexpr bool SlashSeparates = false;
#else
constexpr bool SlashSeparates = true;
#endif

// True for a path the host takes as absolute beyond drive letters and UNC names
// (on POSIX, one starting with '/' or '\'); always false on Windows.
bool IsHostRootedPath(const std::string& path);

bool FileExists(const std::string& name); // exists and is not a folder
bool DirectoryExists(const std::string& name);
// The attributes, or faInvalid when the object cannot be queried.
uint32_t GetAttributes(const std::string& name);
uint32_t SetAttributes(const std::string& name, uint32_t attributes);

uint32_t CreateFolder(const std::string& name); // one folder; its parent must exist
uint32_t RemoveFolder(const std::string& name); // must be empty
uint32_t EraseFile(const std::string& name);
// Copies contents, attributes and last-write time.
uint32_t CopyFileTo(const std::string& source, const std::string& dest, bool failIfExists);

// Size of the first object a find-first search for the name returns; -1 when none.
int64_t FirstMatchSize(const std::string& name);

// Last-write time as a DOS date (high 16 bits) and time (low 16 bits), in local time.
// Setting opens the file for writing; other time stamps are left as they are.
uint32_t SetLastWriteDos(const std::string& name, uint32_t dosDateTime);
// The same through a file already open for writing (a HANDLE on Windows, a descriptor
// elsewhere); later writes through it would move the time again.
uint32_t SetLastWriteDosOf(intptr_t handle, uint32_t dosDateTime);
// The modification time as seconds and nanoseconds since 1970-01-01 UTC; 0 or the failure.
uint32_t SetLastWriteUtcOf(intptr_t handle, int64_t seconds, uint32_t nanoseconds);
bool GetLastWriteDos(const std::string& name, uint32_t& dosDateTime);

// Flushes the system's buffers of an open file (a HANDLE on Windows, a descriptor elsewhere).
uint32_t FlushFile(intptr_t handle);

// The system's temporary folder, with a trailing separator.
std::string TempFolder();
// A temporary file name "<prefix><hex number>.TMP" in the folder. With unique 0 a fresh
// number is picked and the empty file is created; otherwise the name is only formed.
// Empty when no name can be made.
std::string TempFileName(const std::string& folder, const std::string& prefix, uint32_t unique);
// Makes a new file "<prefix><hex number>.TMP" in the folder and leaves it open for reading
// and writing, shared with nobody: its name and handle (a HANDLE on Windows, a descriptor
// elsewhere; CloseFile closes it). The numbers count on through the process, from where the
// last call stopped, so that names in use are not probed again; one taken is skipped.
// name is the last one tried when the file cannot be made.
uint32_t CreateTempFile(const std::string& folder, const std::string& prefix, std::string& name,
                        intptr_t& handle);
uint32_t CloseFile(intptr_t handle);
// The attributes a file that CreateTempFile made has before anything is set.
uint32_t NewFileAttributes();
// Gives a file that CreateTempFile made these attributes. On POSIX, where only read-only is
// kept, nothing is done when the new file already agrees.
uint32_t SetNewFileAttributes(const std::string& name, uint32_t attributes);

std::string CurrentFolder();
// The running program's own file, full path.
std::string ProgramFileName();
std::string ExpandFileName(const std::string& name);

// For a root such as "C:\" or "\\server\share\".
TDriveType DriveType(const std::string& root);
// Free bytes available to the caller, and free bytes of the whole volume; -1 when unknown.
int64_t FreeBytesForCaller(const std::string& root);
int64_t FreeBytesOnVolume(const std::string& root);

// Names stored in the OEM code page (437) converted to the text used inside (UTF-8).
std::string OemToAnsiString(const std::string& oem);

} // namespace FileServices
