/*
 * Carries out the file services with POSIX calls, returning errno as the failure code. Names go
 * through ToNativePath on their way to the system, and attributes are worked out from the mode
 * bits. Handles are plain descriptors, so the time setter that takes a name opens the file and
 * hands over to the one that takes a handle. Temporary files are made by the shared
 * CreateTempFile, which calls back into the Host functions defined here.
 */
#ifndef _WIN32
#include "classlib/fileservices.h"

#include "classlib/codepages.h"

#include "classlib/fileservices_host.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace FileServices {

namespace {

uint32_t Errno() {
    return static_cast<uint32_t>(errno);
}

// An empty name fails without a system call and leaves errno as it was, which is why SetAttributes
// supplies ENOENT itself in that case.
bool Stat(const std::string& name, struct stat& st) {
    return !name.empty() && ::stat(ToNativePath(name).c_str(), &st) == 0;
}

// Write bits a new file would get under the process's file-creation mask.
mode_t AllowedWriteBits() {
    // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 022 leaves just the owner's write bit.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return (S_IWUSR | S_IWGRP | S_IWOTH) & ~mask;
}

// The same, read once: this program never changes its mask.
mode_t NewFileWriteBits() {
    static const mode_t bits = AllowedWriteBits();
    return bits;
}

// Owns a descriptor and closes it on every way out of a function; the negative result of a failed
// open is left alone. Copying is barred, as two owners would close the same descriptor twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Both halves must name a real moment, as the Windows conversion demands.
bool DosToTime(uint32_t dos, time_t& out) {
    struct tm tm = {};
    // DOS years count from 1980 and tm years from 1900, hence the 80. A date half of 0x5A21 splits
    // into 45, 1 and 1: 1 January 2025.
    tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    // Seconds are stored halved: 29 means 58, while 30 and 31 give 60 and 62 and are refused
    // below.
    tm.tm_sec = static_cast<int>(dos & 0x1F) * 2;
    // An all-zero value has month -1 and day 0 here; mktime would quietly turn that into a date in
    // 1979.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59)
        return false;
    // Lets mktime find out whether summer time applied at that local time.
    tm.tm_isdst = -1;
    out = mktime(&tm);
    return out != static_cast<time_t>(-1);
}

} // namespace

bool IsHostRootedPath(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

bool FileExists(const std::string& name) {
    struct stat st;
    return Stat(name, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& name) {
    struct stat st;
    return Stat(name, st) && S_ISDIR(st.st_mode);
}

uint32_t GetAttributes(const std::string& name) {
    struct stat st;
    if (!Stat(name, st)) return faInvalid;
    // Whatever is not a folder counts as an archive file, devices included.
    uint32_t attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= faReadOnly;
    return attr;
}

uint32_t SetAttributes(const std::string& name, uint32_t attributes) {
    struct stat st;
    if (!Stat(name, st)) return name.empty() ? ENOENT : Errno();
    // Read-only clears all three write bits. Otherwise bits are added only when none is set: under
    // a mask of 022, 0444 becomes 0644, while 0600 stays as it is. The owner's bit is added even
    // if the mask bars it, or the file would remain read-only.
    mode_t mode = st.st_mode & 07777;
    if (attributes & faReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        mode |= AllowedWriteBits() | S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(ToNativePath(name).c_str(), mode) != 0)
        return Errno();
    return 0;
}

uint32_t CreateFolder(const std::string& name) {
    return ::mkdir(ToNativePath(name).c_str(), 0777) == 0 ? 0 : Errno();
}

uint32_t RemoveFolder(const std::string& name) {
    return ::rmdir(ToNativePath(name).c_str()) == 0 ? 0 : Errno();
}

uint32_t EraseFile(const std::string& name) {
    // Folders are turned away first, since what unlink does with one differs between systems.
    if (DirectoryExists(name)) return EISDIR;
    return ::unlink(ToNativePath(name).c_str()) == 0 ? 0 : Errno();
}

uint32_t CopyFileTo(const std::string& source, const std::string& dest, bool failIfExists) {
    Fd in(::open(ToNativePath(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return Errno();
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return Errno();
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // O_EXCL makes the existence test and the creation a single step; without it an old target is
    // emptied.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // A new file can be written through this descriptor even when the source's mode has no write
    // bits, as the mode governs later opens only.
    Fd out(::open(ToNativePath(dest).c_str(), flags, st.st_mode & 0777));
    if (out.get() < 0) return Errno();
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        if (n == 0) break;
        // write may accept only part of the block, so it is repeated from where it stopped.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return Errno();
            }
            done += w;
        }
    }
    // Times and mode are set after the last write, which would move the modification time again.
    // fchmod also restores the bits the mask took away at creation.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0 || ::fchmod(out.get(), st.st_mode & 07777) != 0)
        return Errno();
    return 0;
}

int64_t FirstMatchSize(const std::string& name) {
    struct stat st;
    if (!Stat(name, st)) return -1;
    // Folders and other special objects report 0, which keeps them apart from the -1 for no
    // object.
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

uint32_t SetLastWriteDos(const std::string& name, uint32_t dosDateTime) {
    Fd fd(::open(ToNativePath(name).c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) return Errno();
    return SetLastWriteDosOf(fd.get(), dosDateTime);
}

uint32_t SetLastWriteDosOf(intptr_t handle, uint32_t dosDateTime) {
    time_t t;
    if (!DosToTime(dosDateTime, t)) return EINVAL;
    // UTIME_OMIT leaves the access time alone.
    struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    return ::futimens(static_cast<int>(handle), times) == 0 ? 0 : Errno();
}

uint32_t SetLastWriteUtcOf(intptr_t handle, int64_t seconds, uint32_t nanoseconds) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), long(nanoseconds)}};
    return ::futimens(static_cast<int>(handle), times) == 0 ? 0 : Errno();
}

bool GetLastWriteDos(const std::string& name, uint32_t& dosDateTime) {
    struct stat st;
    if (!Stat(name, st)) return false;
    struct tm tm;
    time_t t = st.st_mtime;
    // The seven-bit DOS year covers 1980 to 2107, which is 80 to 207 in tm years.
    if (!localtime_r(&t, &tm) || tm.tm_year < 80 || tm.tm_year > 207) return false;
    // Halving loses odd seconds: 12:34:57 is packed as 12, 34, 28 and reads back as 12:34:56.
    dosDateTime =
        static_cast<uint32_t>(tm.tm_year - 80) << 25 | static_cast<uint32_t>(tm.tm_mon + 1) << 21 |
        static_cast<uint32_t>(tm.tm_mday) << 16 | static_cast<uint32_t>(tm.tm_hour) << 11 |
        static_cast<uint32_t>(tm.tm_min) << 5 | static_cast<uint32_t>(tm.tm_sec / 2);
    return true;
}

uint32_t FlushFile(intptr_t handle) {
    return ::fsync(static_cast<int>(handle)) == 0 ? 0 : Errno();
}

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return WithSeparator(dir && *dir ? dir : "/tmp");
}

std::string TempFileName(const std::string& folder, const std::string& prefix, uint32_t unique) {
    if (unique == 0) {
        std::string name;
        intptr_t fd;
        if (CreateTempFile(folder, prefix, name, fd) != 0) return {};
        // Only the descriptor is closed; the empty file stays and keeps the name taken.
        CloseFile(fd);
        return name;
    }
    // Only the low 16 bits count: 0x12345 gives a name ending in "2345.TMP".
    return TempName(folder, prefix, unique & 0xFFFF);
}

uint32_t Host::ProcessSeed() {
    return static_cast<uint32_t>(time(nullptr) ^ getpid());
}

const uint32_t Host::NameTaken = EEXIST;

uint32_t Host::CreateNewFile(const std::string& name, intptr_t& handle) {
    // O_EXCL makes open fail with EEXIST, the NameTaken code, when the name is in use. The handle
    // is set on success only.
    int fd = ::open(ToNativePath(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Errno();
    handle = fd;
    return 0;
}

uint32_t CloseFile(intptr_t handle) {
    return ::close(static_cast<int>(handle)) == 0 ? 0 : Errno();
}

uint32_t NewFileAttributes() {
    return NewFileWriteBits() ? faArchive : faArchive | faReadOnly;
}

uint32_t SetNewFileAttributes(const std::string& name, uint32_t attributes) {
    // The exclusive-or picks out a difference in the read-only bit; other attributes, such as
    // hidden, cannot be stored here and are passed over.
    if (((attributes ^ NewFileAttributes()) & faReadOnly) == 0) return 0;
    return SetAttributes(name, attributes);
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

std::string ProgramFileName() {
    std::string name(4096, '\0');
    // readlink adds no terminator, so its count sets the length; a failure gives an empty name.
    ssize_t n = readlink("/proc/self/exe", &name[0], name.size());
    name.resize(n > 0 ? size_t(n) : 0);
    return name;
}

// With "/home/a" as the current folder, "b/../c/" is first joined to "/home/a/b/../c/", then
// folded to "/home/a/c/".
std::string ExpandFileName(const std::string& name) {
    std::string path = ToNativePath(name);
    if (path.empty()) return path;
    if (path[0] != '/') path = CurrentFolder() + "/" + path;
    // Fold "." and ".." as the Windows full-path service does, without touching the disk.
    std::vector<std::string> parts;
    size_t i = 1;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            // At the root there is nothing left to remove, so "/.." becomes "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    if (full.empty() || path.back() == '/') full += '/';
    return full;
}

TDriveType DriveType(const std::string& root) {
    // There are no drive letters to ask about, so any existing rooted folder counts as a fixed
    // drive.
    return IsHostRootedPath(ToNativePath(root)) && DirectoryExists(root) ? dtFixed : dtNoRootDir;
}

int64_t FreeBytesForCaller(const std::string& root) {
    struct statvfs vfs;
    if (::statvfs(ToNativePath(root).c_str(), &vfs) != 0) return -1;
    // f_bavail leaves out the blocks reserved for privileged users, which f_bfree in the next
    // function includes.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int64_t FreeBytesOnVolume(const std::string& root) {
    struct statvfs vfs;
    if (::statvfs(ToNativePath(root).c_str(), &vfs) != 0) return -1;
    return static_cast<int64_t>(vfs.f_bfree) * static_cast<int64_t>(vfs.f_frsize);
}

std::string OemToAnsiString(const std::string& oem) {
    return CodePageToUtf8(oem, 437);
}

} // namespace FileServices
#endif
