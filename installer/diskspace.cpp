/*
 * Compares what a payload takes on disk with what the target volume has free, and words the
 * refusal. BytesNeeded and FreeBytesFor yield the two figures, and DiskFullMessage turns them into
 * a text that is empty when there is room. An unknown free size travels as -1 and does not refuse.
 */
#include "installer/diskspace.h"

#include "classlib/fileservices.h"
#include "common/texts.h"

#include <cstdio>

namespace setup {

namespace {

// The allocation unit of common volumes; a smaller one only leaves some room over.
constexpr int64_t kCluster = 4096;
// InstallLog.Txt (a line per entry), Install.ini and the copy of it a re-install keeps.
constexpr int64_t kRecordBytes = 64 * 1024;

// Rounds up: 1 byte takes 4096, 4096 stay 4096, 4097 take 8192, and an empty file takes nothing.
int64_t WholeClusters(int64_t bytes) {
    return (bytes + kCluster - 1) / kCluster * kCluster;
}

std::string ParentOf(const std::string& folder) {
    const size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos) return std::string();
    // "C:\Foo" -> "C:\", "\\server\share\Foo" -> "\\server\share"
    return slash > 0 && folder[slash - 1] == ':' ? folder.substr(0, slash + 1)
                                                 : folder.substr(0, slash);
}

} // namespace

int64_t BytesNeeded(const TAbUnZipper& payload) {
    int64_t bytes = kRecordBytes;
    for (int i = 0; i < payload.Count(); ++i) {
        const TAbZipItem* item = payload.Items(i);
        // Names ending in '/' are folders and add nothing.
        if (item && item->GetFileName().back() != '/')
            bytes += WholeClusters(item->GetUncompressedSize());
    }
    return bytes;
}

int64_t FreeBytesFor(const std::string& folder) {
    // Climbs to a folder that exists, as the target may still have to be made: with C:\A\B
    // missing, C:\A is tried, then C:\.
    for (std::string at = tarnwick::WithoutTrailingBackslash(folder); !at.empty();) {
        if (FileServices::DirectoryExists(at)) {
            if (at.back() != '\\') at += '\\';
            return FileServices::FreeBytesForCaller(at);
        }
        const std::string parent = ParentOf(at);
        // A drive root is its own parent; without this test a missing drive would loop forever.
        if (parent == at) break;
        at = parent;
    }
    return -1;
}

std::string SizeText(int64_t bytes) {
    char text[32];
    // KB are rounded up, so 1 byte shows as 1 KB; 1048576 bytes show as 1.0 MB.
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
    else if (bytes < int64_t(1024) * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%.2f GB", double(bytes) / (1024.0 * 1024.0 * 1024.0));
    return text;
}

std::string DiskFullMessage(const std::string& folder, int64_t needed, int64_t free) {
    if (free < 0 || free >= needed) return std::string();
    return "There is not enough free disk space to install Tarnwick in " + folder + ": it needs " +
           SizeText(needed) + ", and " + SizeText(free) +
           " are free. Free some space on that drive, or choose a folder on another drive.";
}

} // namespace setup
