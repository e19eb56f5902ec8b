// Small services of the archive reader: names and paths, folders, matching,
// progress, file attributes and times, temporary files, the archive lock.
// Character positions count from 1, as the routines' callers count them.
#pragma once

#include "archive/base/types.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Stored names and paths.
void AbUnfixName(std::string& FName); // every '/' becomes '\'
// Characters before the n-th '\'; the path's length when it has fewer.
int AbFindNthSlash(const std::string& Path, int n);
// Splits into drive ('C:' or '\\server\share'), path ('dir\') and name. Drive is left as it
// was when the name has none.
void AbParseFileName(std::string FileSpec, std::string& Drive, std::string& Path,
                     std::string& FileName);
TAbPathType AbGetPathType(const std::string& Value);
std::string AbAddBackSlash(const std::string& DirName);

// Folders.
bool AbDirectoryExists(const std::string& Path); // false for wildcard paths
// Creates the folder and its missing ancestors; raises EInOutError with the OS code.
void AbCreateDirectory(const std::string& Path);

// Matching.
// '*' and '?' wildcards, case-sensitive, from 1-based start positions.
bool AbPatternMatch(const std::string& Source, int iSrc, const std::string& Pattern, int iPat);
// Case-insensitive; a mask with a path also matches the name's path.
bool AbFileMatch(std::string FileName, std::string FileMask);

// Progress from 0 to 100; stays in 32-bit arithmetic by scaling large totals down.
uint8_t AbPercentage(int32_t Portion, int32_t Total);

// Files. Routines returning int32_t give the OS error code, 0 on success.
int64_t AbFileGetSize(const std::string& FileName); // -1 when not found
// DOS date in the high word, time in the low word, local time.
int32_t AbSetFileDate(const std::string& FileName, uint32_t DosDateTime);
// Raises EInOutError naming the file and the system's reason for the last failed write.
[[noreturn]] void AbRaiseWriteError(const std::string& FileName);
int32_t AbFileSetAttr(const std::string& FileName, uint32_t Attributes);
// A temporary file "VMS....TMP" in Dir (or the system's folder); created when CreateIt.
// Empty when no name can be made.
std::string AbGetTempFile(const std::string& Dir, bool CreateIt);
// Raises EOSError when the flush fails.
bool AbFlushOsBuffers(intptr_t Handle);
bool AbDriveIsRemovable(const std::string& ArchiveName);
// Free bytes on the archive's drive, at most 2147483647; -1 when they cannot be told.
int32_t AbGetDriveFreeSpace(const std::string& ArchiveName);
// The name of volume Value of a spanned set: 'set.zip', 1 -> 'set.z02'.
void AbIncFilename(std::string& Filename, uint16_t Value);

// Set once the program starts a second thread; until then the archive lock is a no-op.
extern std::atomic<bool> IsMultiThread;

// The lock every archive owns.
class TAbPadLock {
public:
    bool Locked() const { return count_ > 0; }
    void SetLocked(bool value);

private:
    int32_t count_ = 0;
    std::recursive_mutex section_;
};
