/*
 * Checks the helper functions beneath the archive classes: pattern and file matching, path
 * handling, percentages, volume names, a nesting lock and calls on files and drives. The functions
 * that work on strings and numbers are driven by tables, where a row holds the input and the exact
 * result. The tests that touch the disk share a fixture which makes a scratch folder before a test
 * and wipes it afterwards. Its paths are joined with backslashes on every host, so these tests
 * also cover the translation to native paths.
 */
#include "archive/base/utils.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"
#include "classlib/streams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The match is case-sensitive and has to cover the whole source. In "XXA" against "*A*A" the
// single A serves the first letter and leaves nothing for the second. "*.*" matches a name without
// a dot, "*" does not match an empty source, and a backslash does not escape the star after it.
TEST(Utils, PatternMatch) {
    struct {
        const char *source, *pattern;
        bool match;
    } cases[] = {
        {"AB", "*A*B", true},    {"XXA", "*A*A", false},  {"ABC", "A?C", true},
        {"ABC", "a?c", false},   {"A", "?", true},        {"", "?", false},
        {"AB", "?", false},      {"", "*", false},        {"", "", true},
        {"A", "", false},        {"README", "*.*", true}, {"A.B.C", "*.C", true},
        {"A.B.C", "*.B", false}, {"ABC", "*", true},      {"ABC", "A*", true},
        {"ABC", "*C*", true},    {"ABC", "**C", true},    {"ABC", "*D", false},
        {"ABC", "ABCD", false},  {"ABCD", "ABC", false},  {"ABC", "A?*", true},
        {"A", "A?", false},      {"A*B", "A*B", true},    {"AXB", "A\\*B", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbPatternMatch(c.source, 1, c.pattern, 1), c.match)
            << "'" << c.source << "' against '" << c.pattern << "'";
    // Later start positions match the rests.
    EXPECT_TRUE(AbPatternMatch("XABC", 2, "YA*", 2));
    // Positions count from 1, so this compares "BC" with "A*"; the line above compares "ABC" with
    // "A*".
    EXPECT_FALSE(AbPatternMatch("XABC", 3, "A*", 1));
}

// Unlike the plain pattern match, this one ignores the case of ASCII letters and treats folder and
// name separately. A mask without a folder matches the name in whatever folder it lies, while a
// mask with a folder requires that folder, so "bin\*.*" does not match a bare "tool.exe".
TEST(Utils, FileMatch) {
    struct {
        const char *name, *mask;
        bool match;
    } cases[] = {
        {"readme", "*.*", true},
        {"Dir\\File.TXT", "dir\\*.txt", true},
        {"doc\\", "*.*", false}, // folder entries have no name part
        {"bin\\tool.exe", "*.*", true},
        {"bin\\tool.exe", "*.EXE", true},
        {"bin\\tool.exe", "BIN\\*.*", true},
        {"bin\\tool.exe", "doc\\*.*", false},
        {"tool.exe", "bin\\*.*", false},
        {"a\\b\\c.txt", "*\\c.txt", true},
        {"C:\\x\\y.dat", "c:\\x\\*", true},
        {"C:\\x\\y.dat", "c:*", false},
        {"\xE4.txt", "\xC4.TXT", false}, // only ASCII letters fold
        {"", "*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbFileMatch(c.name, c.mask), c.match)
            << "'" << c.name << "' against '" << c.mask << "'";
}

TEST(Utils, NamesAndPaths) {
    std::string name = "a/b\\c/";
    AbUnfixName(name);
    EXPECT_EQ(name, "a\\b\\c\\");

    // The result is the zero-based index of the nth backslash, or the length of the path when
    // there are too few: "C:\A\B" has them at 2 and 4, so a third search gives 6. Forward slashes
    // do not count, which is why "a/b/c" gives 5.
    struct {
        const char* path;
        int n, expected;
    } slashes[] = {
        {"C:\\A\\B", 2, 4}, {"C:\\A\\B", 3, 6},    {"C:\\A\\B", 1, 2}, {"", 1, 0},
        {"a/b/c", 1, 5},    {"\\\\s\\h\\d", 4, 5}, {"\\x", 1, 0},
    };
    for (const auto& c : slashes)
        EXPECT_EQ(AbFindNthSlash(c.path, c.n), c.expected) << c.path << " n=" << c.n;

    struct {
        const char* path;
        TAbPathType type;
    } types[] = {
        {"C:\\x", ptAbsolute}, {"\\\\srv\\x", ptAbsolute}, {"C:", ptAbsolute}, {"a/b", ptRelative},
        {"a\\b", ptRelative},  {"name", ptNone},           {"", ptNone},
#ifdef _WIN32
        {"/x", ptRelative},
#else
        {"/x", ptAbsolute}, // a rooted POSIX path, in either spelling
        {"\\x", ptAbsolute},   {"/", ptAbsolute},
#endif
    };
    for (const auto& c : types) EXPECT_EQ(AbGetPathType(c.path), c.type) << c.path;

    struct {
        const char *in, *out;
    } slashesAdded[] = {
        {"", ""}, {"C:", "C:"}, {"C:\\", "C:\\"}, {"dir", "dir\\"}, {"a/b", "a/b\\"},
    };
    // A bare drive stays as it is, because "C:" means the current folder of the drive and "C:\"
    // its root.
    for (const auto& c : slashesAdded) EXPECT_EQ(AbAddBackSlash(c.in), c.out);
    // The explicit length keeps the trailing zero byte in the string; a path that ends in one gets
    // no backslash.
    EXPECT_EQ(AbAddBackSlash(std::string("x\0", 2)), std::string("x\0", 2));
}

TEST(Utils, ParseFileName) {
    struct {
        const char *spec, *drive, *path, *name;
    } cases[] = {
        {"C:\\dir\\name.txt", "C:", "dir\\", "name.txt"},
        {"C:file.txt", "C:", "", "file.txt"},
        {"C:\\", "C:", "", ""},
        {"a/b/c.txt", "?", "a\\b\\", "c.txt"}, // no drive: left as it was
        {"name.txt", "?", "", "name.txt"},
        {"dir\\", "?", "dir\\", ""},
        {"\\\\server\\share\\dir\\f.zip", "\\\\server\\share", "dir\\", "f.zip"},
        {"//server/share/f.zip", "\\\\server\\share", "", "f.zip"},
        {"\\\\server\\f.zip", "\\\\server\\", "", "f.zip"},
        {"\\root\\f", "?", "\\root\\", "f"},
    };
    for (const auto& c : cases) {
        // The question marks show which outputs are written: path and name are set in all of these
        // cases, while the drive keeps its old value if the spec has none. The separator after a
        // drive belongs to neither part, so "C:\" yields an empty path, whereas "\root\f" without
        // a drive keeps its leading backslash.
        std::string drive = "?", path = "?", name = "?";
        AbParseFileName(c.spec, drive, path, name);
        EXPECT_EQ(drive, c.drive) << c.spec;
        EXPECT_EQ(path, c.path) << c.spec;
        EXPECT_EQ(name, c.name) << c.spec;
    }
}

// Small values are cut and not rounded, so 2 of 3 gives 66. A total of zero or less gives 0, and a
// portion above the total is held at 100. For 0x3FFFFFFF of 0x7FFFFFFF the portion times 100 would
// not fit in 32 bits; the scaled values give 50, where the exact quotient cut down would give 49.
TEST(Utils, Percentage) {
    struct {
        int32_t portion, total;
        int expected;
    } cases[] = {
        {1, 3, 33},
        {2, 3, 66},
        {0, 0, 0},
        {5, 5, 100},
        {7, 5, 100},
        {3, -1, 0},
        {0, 10, 0},
        {-1, 3, 0},
        {10000000, 20000000, 50},
        {16384000, 16384001, 100}, // equal after scaling by 256
        {16383999, 16384000, 99},  // at the threshold: not scaled
        {0x7FFFFFFE, 0x7FFFFFFF, 100},
        {0x3FFFFFFF, 0x7FFFFFFF, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbPercentage(c.portion, c.total), c.expected) << c.portion << "/" << c.total;
}

// The number comes from the value plus one and not from the old name. The first letter of the
// extension stays and two digits replace the rest: "set.longext" with 8 becomes "set.l09". The
// digits wrap at a hundred, so 99 and 199 both give 00.
TEST(Utils, IncFilename) {
    struct {
        const char* in;
        uint16_t value;
        const char* out;
    } cases[] = {
        {"set.zip", 1, "set.z02"},
        {"set", 0, "set.01"},
        {"set.z02", 2, "set.z03"},
        {"set.", 5, "set.06"},
        {"set.zip", 99, "set.z00"},
        {"set.zip", 199, "set.z00"},
        {"set.a", 0, "set.a01"},
        {"set.longext", 8, "set.l09"},
        {"C:\\d.v2\\set", 0, "C:\\d.v2\\set.01"}, // a dot in a folder is no extension
        {"a.b.zip", 0, "a.b.z01"},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        AbIncFilename(name, c.value);
        EXPECT_EQ(name, c.out) << c.in << " " << c.value;
    }
}

TEST(Utils, PadLockTakesItsSectionOnlyWhenMultiThreaded) {
    TAbPadLock lock;
    lock.SetLocked(true);
    EXPECT_FALSE(lock.Locked());
    lock.SetLocked(false); // nothing to release
    EXPECT_FALSE(lock.Locked());

    // The flag is global to the process. While it was false the lock calls above had no effect;
    // from here on they nest.
    IsMultiThread = true;
    lock.SetLocked(true);
    lock.SetLocked(true);
    EXPECT_TRUE(lock.Locked());
    lock.SetLocked(false);
    // Two locks need two releases, so the section is still held after the first. One release too
    // many, further down, leaves the lock free and does not push the count below zero.
    EXPECT_TRUE(lock.Locked());
    lock.SetLocked(false);
    EXPECT_FALSE(lock.Locked());
    lock.SetLocked(false);
    EXPECT_FALSE(lock.Locked());
    // Put back for the tests that follow in the same process. The checks above are expectations,
    // which let the test run on to this line even if one fails.
    IsMultiThread = false;
}

// Real files and folders below a scratch folder of the test's own.
class UtilsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The name of the running test is part of the folder, so the tests of this fixture do not
        // meet in one place.
        base_ = std::string(::testing::TempDir()) + "tarnwick_utils_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : base_)
            if (FileServices::SlashSeparates && c == '/') c = '\\';
        // An earlier run that was broken off may have left its files here.
        Wipe(base_);
        // A fatal failure in SetUp keeps the test body from running without its folder; TearDown
        // still runs.
        ASSERT_EQ(FileServices::CreateFolder(base_), 0u);
    }
    void TearDown() override { Wipe(base_); }

    std::string Path(const std::string& relative) const { return base_ + "\\" + relative; }
    void Write(const std::string& name, const std::string& text) const {
        // The stream closes at the end of the function, so the file is complete when the caller
        // looks at it. Empty text still creates the file.
        TFileStream out(name, fmCreate);
        if (!text.empty()) out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    }

    std::string base_;

private:
    // Only what the tests make: a few levels of folders and files.
    static void Wipe(const std::string& dir) {
        // A test that makes a file or folder under another name has to add it here or remove it
        // itself, or the scratch folder will not be empty and stays. "A\B\C" comes before "A\B"
        // and "A", since a folder can go only after its contents.
        for (const char* name : {"A\\B\\C", "A\\B", "A", "f.txt", "A\\f.txt", "N\\B", "N"}) {
            std::string path = dir + "\\" + name;
            // A read-only file cannot be erased on Windows. The names are tried both as file and
            // as folder, and the call that does not fit is allowed to fail.
            FileServices::SetAttributes(path, FileServices::faNormal);
            FileServices::EraseFile(path);
            FileServices::RemoveFolder(path);
        }
        FileServices::RemoveFolder(dir);
    }
};

TEST_F(UtilsFiles, DirectoryExists) {
    Write(Path("f.txt"), "x");
    EXPECT_TRUE(AbDirectoryExists(base_));
    EXPECT_TRUE(AbDirectoryExists(base_ + "\\"));
    EXPECT_FALSE(AbDirectoryExists(Path("f.txt")));
    EXPECT_FALSE(AbDirectoryExists(Path("A")));
    // The wildcards must not be expanded: the folder does have an entry that "*" would find, and
    // base_ with a "?" behind it names nothing.
    EXPECT_FALSE(AbDirectoryExists(Path("*")));
    EXPECT_FALSE(AbDirectoryExists(base_ + "?"));
    EXPECT_FALSE(AbDirectoryExists(""));
#ifdef _WIN32
    EXPECT_TRUE(AbDirectoryExists("C:\\"));
    EXPECT_FALSE(AbDirectoryExists("C:\\*"));
#else
    EXPECT_TRUE(AbDirectoryExists("/"));
    EXPECT_FALSE(AbDirectoryExists("/*"));
#endif
}

TEST_F(UtilsFiles, CreateDirectoryMakesTheChain) {
    AbCreateDirectory(Path("A\\B\\C"));
    EXPECT_TRUE(AbDirectoryExists(Path("A")));
    EXPECT_TRUE(AbDirectoryExists(Path("A\\B\\C")));
    // Folders that already exist are no error, with or without a trailing backslash.
    AbCreateDirectory(Path("A\\B\\")); // all there
    AbCreateDirectory(base_);
#ifdef _WIN32
    // A path with "\\" keeps its first four backslashes as the root: "\\.\C:\".
    ASSERT_EQ(base_.substr(1, 2), ":\\");
    AbCreateDirectory("\\\\.\\" + Path("N\\B"));
    EXPECT_TRUE(AbDirectoryExists(Path("N\\B")));
    FileServices::RemoveFolder(Path("N\\B"));
    EXPECT_GE(AbGetDriveFreeSpace("\\\\.\\" + Path("set.zip")), 0);
#else
    // Both separators walk the chain natively.
    FileServices::RemoveFolder(Path("A\\B\\C"));
    FileServices::RemoveFolder(Path("A\\B"));
    AbCreateDirectory(base_ + "/A/B\\C/");
    EXPECT_TRUE(AbDirectoryExists(Path("A\\B\\C")));
#endif
}

TEST_F(UtilsFiles, CreateDirectoryStopsAtTheFirstFailure) {
    Write(Path("f.txt"), "x");
    try {
        AbCreateDirectory(Path("f.txt\\sub"));
        // Reached only if no exception came; the file cannot serve as a parent folder.
        FAIL() << "a file stands in the way";
    } catch (const EInOutError& e) {
        EXPECT_NE(e.ErrorCode, 0);
    }
    // A name too long for any file system: the folder before it stays.
    std::string tooLong(300, 'x');
    EXPECT_THROW(AbCreateDirectory(Path("N\\" + tooLong)), EInOutError);
    // The chain is made from the top down and is not undone when a later step fails.
    EXPECT_TRUE(AbDirectoryExists(Path("N")));
}

TEST_F(UtilsFiles, FileSizeDateAndAttributes) {
    Write(Path("f.txt"), "0123456789");
    EXPECT_EQ(AbFileGetSize(Path("f.txt")), 10);
    EXPECT_EQ(AbFileGetSize(Path("missing.txt")), -1);

    // The packed DOS form of 2003-07-14 13:37:42. The seconds are stored halved, so 21 stands for
    // 42, and an even second is needed for the stamp to come back unchanged.
    const uint32_t stamp = (2003u - 1980) << 25 | 7u << 21 | 14u << 16 | 13u << 11 | 37u << 5 | 21u;
    EXPECT_EQ(AbSetFileDate(Path("f.txt"), stamp), 0);
    uint32_t back = 0;
    ASSERT_TRUE(FileServices::GetLastWriteDos(Path("f.txt"), back));
    EXPECT_EQ(back, stamp);
    EXPECT_NE(AbSetFileDate(Path("missing.txt"), stamp), 0);
    EXPECT_NE(AbSetFileDate(Path("f.txt"), 0), 0); // month 0 names no moment

    EXPECT_EQ(AbFileSetAttr(Path("f.txt"), FileServices::faReadOnly | FileServices::faArchive), 0);
    EXPECT_EQ(FileServices::GetAttributes(Path("f.txt")) & FileServices::faReadOnly,
              FileServices::faReadOnly);
    // Also takes the read-only attribute away again, as the new set replaces the old one and is
    // not added to it.
    EXPECT_EQ(AbFileSetAttr(Path("f.txt"), FileServices::faArchive), 0);
    EXPECT_EQ(FileServices::GetAttributes(Path("f.txt")) & FileServices::faReadOnly, 0u);
#ifdef _WIN32
    EXPECT_EQ(AbFileSetAttr(Path("f.txt"), FileServices::faHidden), 0);
    EXPECT_EQ(FileServices::GetAttributes(Path("f.txt")) & FileServices::faHidden,
              FileServices::faHidden);
#endif
    EXPECT_NE(AbFileSetAttr(Path("missing.txt"), FileServices::faArchive), 0);
}

TEST_F(UtilsFiles, TempFile) {
    std::string made = AbGetTempFile(base_, true);
    // Compared in native form, because the result and the expected path may differ in their
    // separators.
    EXPECT_EQ(ToNativePath(made).rfind(ToNativePath(Path("VMS")), 0), 0u) << made;
    EXPECT_TRUE(FileServices::FileExists(made));
    EXPECT_EQ(AbFileGetSize(made), 0);
    // The name is not known in advance and the fixture's wipe does not cover it, so the test
    // erases the file itself.
    FileServices::EraseFile(made);

    std::string system = AbGetTempFile("", true);
    EXPECT_EQ(system.rfind(FileServices::TempFolder() + "VMS", 0), 0u) << system;
    EXPECT_TRUE(FileServices::FileExists(system));
    FileServices::EraseFile(system);

    // The folder does not exist, so the name is formed in the system's temporary folder instead;
    // no exception is expected.
    std::string formed = AbGetTempFile(Path("no such folder"), false);
    EXPECT_EQ(formed.rfind(FileServices::TempFolder() + "VMS1.", 0), 0u) << formed;
}

TEST_F(UtilsFiles, FlushOsBuffers) {
    TFileStream file(Path("f.txt"), fmCreate);
    file.WriteBuffer("data", 4);
    EXPECT_TRUE(AbFlushOsBuffers(file.Handle()));
    // An invalid handle raises and does not merely return false.
    EXPECT_THROW(AbFlushOsBuffers(THandleStream::InvalidHandle), EOSError);
}

TEST_F(UtilsFiles, DriveQueries) {
    std::string archive = Path("set.zip");
    EXPECT_FALSE(AbDriveIsRemovable(archive));
    EXPECT_GE(AbGetDriveFreeSpace(archive), 0);
    // Without a drive or root there is nothing to ask about, so the answer is -1, the same as for
    // a drive that does not exist, and not the free space of the current folder.
    EXPECT_EQ(AbGetDriveFreeSpace("set.zip"), -1); // not a full path
    EXPECT_EQ(AbGetDriveFreeSpace("dir\\set.zip"), -1);
#ifdef _WIN32
    EXPECT_GE(AbGetDriveFreeSpace("C:\\set.zip"), 0);
    EXPECT_FALSE(AbDriveIsRemovable("C:\\set.zip"));
    EXPECT_EQ(AbGetDriveFreeSpace("Q:\\set.zip"), -1); // no such drive
#else
    EXPECT_GE(AbGetDriveFreeSpace("/set.zip"), 0);
#endif
}

} // namespace
