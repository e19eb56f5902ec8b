// Exact modification times: the NTFS and extended timestamp extra fields in UTC before the
// DOS field, which stays the fallback in local time.
#include "archive/tests/extraction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zipbuilder;

namespace {

std::string Le64(uint64_t v) {
    std::string s;
    Put32(s, uint32_t(v));
    Put32(s, uint32_t(v >> 32));
    return s;
}

int64_t ModTime(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : -1;
}

} // namespace

TEST(EntryTimes, ExtraFieldsGiveTheTimeInUtc) {
    const int64_t t = 4102444800 + 3; // 2100-01-01 00:00:03 UTC: odd seconds, past 2038
    Entry ntfs("ntfs.txt", "1");
    Put16(ntfs.centralExtra, 0x000A);
    Put16(ntfs.centralExtra, 32);
    Put32(ntfs.centralExtra, 0);
    Put16(ntfs.centralExtra, 1);
    Put16(ntfs.centralExtra, 24);
    const uint64_t ticks = uint64_t(t + 11644473600LL) * 10000000u;
    ntfs.centralExtra += Le64(ticks) + Le64(ticks) + Le64(ticks);
    Entry unix("unix.txt", "2");
    Put16(unix.centralExtra, 0x5455);
    Put16(unix.centralExtra, 5);
    unix.centralExtra += '\x01';
    Put32(unix.centralExtra, 1700000001); // 2023-11-14 22:13:21 UTC
    Entry dos("dos.txt", "3");
    Extraction x({ntfs, unix, dos});
    int64_t s;
    uint32_t ns;
    ASSERT_TRUE(x.z.Items(0)->ExactModTime(s, ns));
    EXPECT_EQ(s, t);
    EXPECT_FALSE(x.z.Items(2)->ExactModTime(s, ns));
    x.z.ExtractFiles("*.*");
    ASSERT_TRUE(x.failures.empty());
#ifndef _WIN32
    EXPECT_EQ(ModTime(x.Out("ntfs.txt")), t);
    EXPECT_EQ(ModTime(x.Out("unix.txt")), 1700000001);
#endif
    // The DOS field: 2025-04-15 12:00 local time.
    struct tm local = {};
    local.tm_year = 125;
    local.tm_mon = 3;
    local.tm_mday = 15;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    EXPECT_EQ(ModTime(x.Out("dos.txt")), int64_t(mktime(&local)));
}
