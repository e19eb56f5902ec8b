/*
 * Splits and classifies path names, matches them against masks, and adds small file, progress and
 * locking services on top of FileServices. Path work rests on two helpers: NameStart separates
 * folder from name, and AbFindNthSlash finds the end of a drive or folder level. Both know only
 * '\', so '/' has to be converted before they are used on a path that contains it. The state kept
 * between calls is IsMultiThread and the count and mutex inside each TAbPadLock.
 */
#include "archive/base/utils.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"

#include <algorithm>
#include <climits>
#include <cstdio>

std::atomic<bool> IsMultiThread{false};

namespace {

bool IsDelimiter(char c) {
    return c == '\\' || c == ':';
}

// Index just past the last '\' or ':' (0 when there is none).
size_t NameStart(const std::string& s) {
    size_t i = s.size();
    while (i > 0 && !IsDelimiter(s[i - 1])) --i;
    return i;
}

// Bytes outside 'a' to 'z' stay as they are, so multi-byte UTF-8 characters survive but are
// compared case-sensitively.
void UpperAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

} // namespace

void AbUnfixName(std::string& FName) {
    std::replace(FName.begin(), FName.end(), '/', '\\');
}

// For 'C:\a\b', n = 2 gives 4, which cuts the path to 'C:\a', and n = 3 gives the full length 6.
int AbFindNthSlash(const std::string& Path, int n) {
    int seen = 0;
    for (size_t i = 0; i < Path.size(); ++i)
        if (Path[i] == '\\' && ++seen == n) return static_cast<int>(i);
    return static_cast<int>(Path.size());
}

void AbParseFileName(std::string FileSpec, std::string& Drive, std::string& Path,
                     std::string& FileName) {
    AbUnfixName(FileSpec);
    size_t split = NameStart(FileSpec);
    FileName = FileSpec.substr(split);
    Path = FileSpec.substr(0, split);
    if (Path.find("\\\\") != std::string::npos) {
        // The fourth backslash ends the share: '\\srv\share\dir\' splits at index 11 into drive
        // '\\srv\share' and path 'dir\'.
        size_t k = static_cast<size_t>(AbFindNthSlash(Path, 4));
        Drive = Path.substr(0, k);
        Path.erase(0, std::min(k + 1, Path.size()));
    } else {
        size_t colon = Path.find(':');
        if (colon != std::string::npos) {
            Drive = Path.substr(0, colon + 1);
            Path.erase(0, colon + 1);
            // The root backslash is dropped too, so 'C:\dir\f.txt' gives 'C:', 'dir\' and 'f.txt'.
            if (!Path.empty() && Path[0] == '\\') Path.erase(0, 1);
        }
    }
}

TAbPathType AbGetPathType(const std::string& Value) {
    // Tested before the plain separators, since 'C:\dir' contains one as well and would otherwise
    // count as relative.
    if (Value.find("\\\\") != std::string::npos || Value.find(':') != std::string::npos ||
        FileServices::IsHostRootedPath(Value))
        return ptAbsolute;
    if (Value.find_first_of("\\/") != std::string::npos) return ptRelative;
    return ptNone;
}

std::string AbAddBackSlash(const std::string& DirName) {
    // An empty name stays empty, because a lone backslash would mean the root instead of the
    // current folder.
    if (DirName.empty()) return DirName;
    char last = DirName.back();
    return last == '\\' || last == ':' || last == '\0' ? DirName : DirName + '\\';
}

bool AbDirectoryExists(const std::string& Path) {
    if (Path.empty() || Path.find_first_of("*?") != std::string::npos) return false;
    uint32_t attr = FileServices::GetAttributes(Path);
    return attr != FileServices::faInvalid && (attr & FileServices::faDirectory);
}

void AbCreateDirectory(const std::string& Path) {
    if (AbDirectoryExists(Path)) return;
    std::string path = Path;
    // Where '/' also separates, walk the chain on one spelling; the root '/' becomes the
    // first '\', which is never created, like the backslash of a drive.
    if (FileServices::SlashSeparates) AbUnfixName(path);
    // The first backslash of a drive path and the first four of a UNC path are its root.
    int n = path.find("\\\\") != std::string::npos ? 5 : 2;
    std::string partial;
    // Each pass takes one more level: 'C:\a\b' tries 'C:\a', then 'C:\a\b'. When no backslash is
    // left, AbFindNthSlash returns the whole length, so the last folder is handled and the loop
    // ends. Ancestors come first because a folder needs its parent.
    do {
        partial = path.substr(0, static_cast<size_t>(AbFindNthSlash(path, n)));
        if (!AbDirectoryExists(partial)) {
            uint32_t code = FileServices::CreateFolder(partial);
            if (code != 0) throw EInOutError(SysErrorMessage(code), static_cast<int32_t>(code));
        }
        ++n;
    } while (partial.size() < path.size());
}

bool AbPatternMatch(const std::string& Source, int iSrc, const std::string& Pattern, int iPat) {
    const int lenS = static_cast<int>(Source.size());
    const int lenP = static_cast<int>(Pattern.size());
    // An empty source matches only an empty pattern, so even '*' fails here.
    if (lenS == 0) return lenP == 0;
    // Taken only at the pattern's start; it lets '*.*' match names that have no dot.
    if (iPat == 1 && (Pattern == "*.*" || Pattern == "*")) return true;
    if (lenP == 0) return iSrc == lenS + 1;
    for (;;) {
        if (iSrc > lenS && iPat > lenP) return true;
        if (iPat > lenP) return false;
        char p = Pattern[static_cast<size_t>(iPat - 1)];
        if (p == '*') {
            if (iPat == lenP) return true;
            // Tries every length the star could cover, from nothing to the whole rest; k = lenS +
            // 1 is the position just past the end. For 'AB.TXT' and 'A*.TXT' the match succeeds at
            // k = 3.
            for (int k = iSrc; k <= lenS + 1; ++k)
                if (AbPatternMatch(Source, k, Pattern, iPat + 1)) return true;
            return false;
        }
        if (iSrc > lenS || (p != '?' && p != Source[static_cast<size_t>(iSrc - 1)])) return false;
        ++iSrc;
        ++iPat;
    }
}

bool AbFileMatch(std::string FileName, std::string FileMask) {
    UpperAscii(FileName);
    UpperAscii(FileMask);
    size_t nameStart = NameStart(FileName);
    size_t maskStart = NameStart(FileMask);
    // A mask without a folder ignores the name's folder: '*.txt' matches 'dir\a.txt', while
    // 'dir\*.txt' also needs the folder part to match.
    if (maskStart > 0 &&
        !AbPatternMatch(FileName.substr(0, nameStart), 1, FileMask.substr(0, maskStart), 1))
        return false;
    return AbPatternMatch(FileName.substr(nameStart), 1, FileMask.substr(maskStart), 1);
}

uint8_t AbPercentage(int32_t Portion, int32_t Total) {
    // Above this total, Portion * 100 could leave 32 signed bits: divide both by 256, rounded.
    if (Total > 0xFA0000) {
        // The unsigned cast keeps the added 128 from overflowing when Total is close to the 32-bit
        // limit.
        Total = static_cast<int32_t>((static_cast<uint32_t>(Total) + 128) >> 8);
        Portion = static_cast<int32_t>((static_cast<uint32_t>(Portion) + 128) >> 8);
    }
    if (Total <= 0) return 0;
    if (Portion >= Total) return 100;
    if (Portion <= 0) return 0; // a negative portion would wrap the byte
    // Portion is now below Total, which is at most 0xFA0000, so the product stays under
    // 1,638,400,000. The division rounds down, so 100 appears only through the test above.
    return static_cast<uint8_t>(Portion * 100 / Total);
}

int64_t AbFileGetSize(const std::string& FileName) {
    return FileServices::FirstMatchSize(FileName);
}

int32_t AbSetFileDate(const std::string& FileName, uint32_t DosDateTime) {
    return static_cast<int32_t>(FileServices::SetLastWriteDos(FileName, DosDateTime));
}

void AbRaiseWriteError(const std::string& FileName) {
    // Read before anything else, since a later system call could replace the code. Zero means the
    // system gave no reason.
    uint32_t code = LastOSError();
    std::string reason = code ? SysErrorMessage(code) : std::string("short write");
    throw EInOutError("Cannot write " + FileName + ": " + reason, int32_t(code));
}

int32_t AbFileSetAttr(const std::string& FileName, uint32_t Attributes) {
    return static_cast<int32_t>(FileServices::SetAttributes(FileName, Attributes));
}

std::string AbGetTempFile(const std::string& Dir, bool CreateIt) {
    // A missing folder, an empty name or one with wildcards falls back to the system's temporary
    // folder.
    std::string folder = AbDirectoryExists(Dir) ? Dir : FileServices::TempFolder();
    return FileServices::TempFileName(folder, "VMS", CreateIt ? 0 : 1);
}

// The result is true or an exception, never false.
bool AbFlushOsBuffers(intptr_t Handle) {
    uint32_t code = FileServices::FlushFile(Handle);
    if (code != 0)
        throw EOSError(
            "System Error.  Code: " + std::to_string(code) + ".\r\n" + SysErrorMessage(code), code);
    return true;
}

bool AbDriveIsRemovable(const std::string& ArchiveName) {
    std::string full = FileServices::ExpandFileName(ArchiveName);
    size_t colon = full.find(':');
    // Without a drive letter, as in a network share path, there is no drive to query.
    if (colon == std::string::npos) return false;
    return FileServices::DriveType(full.substr(0, colon + 1)) == FileServices::dtRemovable;
}

int32_t AbGetDriveFreeSpace(const std::string& ArchiveName) {
    std::string drive, path, name;
    AbParseFileName(ArchiveName, drive, path, name);
    if (drive.empty()) AbParseFileName(FileServices::CurrentFolder(), drive, path, name);
    drive += '\\';
    if (AbGetPathType(ArchiveName) != ptAbsolute) return -1;

    int64_t free = -1;
    if (ArchiveName.rfind("\\\\", 0) == 0) {
        free = FileServices::FreeBytesForCaller(drive);
    } else {
        switch (FileServices::DriveType(drive)) {
        case FileServices::dtRemovable:
        case FileServices::dtRemote: free = FileServices::FreeBytesForCaller(drive); break;
        case FileServices::dtFixed:
        case FileServices::dtCDRom: free = FileServices::FreeBytesOnVolume(drive); break;
        default: return -1;
        }
    }
    // The result has 32 bits: 5,000,000,000 free bytes come back as 2147483647, while -1 passes
    // through as unknown.
    if (free < -1 || free > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(free);
}

void AbIncFilename(std::string& Filename, uint16_t Value) {
    // The extension starts at the last '.' of the name part, never inside a folder name.
    size_t dot = Filename.find_last_of(".\\/:");
    // If a separator comes last, or nothing is found, the name has no extension and one is
    // appended: 'dir.x\set' with 4 becomes 'dir.x\set.05'.
    if (dot == std::string::npos || Filename[dot] != '.') dot = Filename.size();
    std::string ext = Filename.substr(dot, 4);
    char number[3];
    // The remainder keeps the number to two digits, which with the terminator fill the buffer;
    // Value 99 gives '00'.
    snprintf(number, sizeof number, "%.2d", (Value + 1) % 100);
    Filename.erase(dot);
    Filename += (ext.size() >= 2 ? ext.substr(0, 2) : std::string(".")) + number;
}

// A lock request made while IsMultiThread is false leaves count_ alone, so its matching release
// finds 0 and does not unlock a mutex that was never taken. The mutex is recursive: a thread that
// locks twice must release twice.
void TAbPadLock::SetLocked(bool value) {
    if (value) {
        if (!IsMultiThread) return;
        section_.lock();
        ++count_;
    } else if (count_ > 0) {
        // Lowered before the unlock, while the mutex still protects it.
        --count_;
        section_.unlock();
    }
}
