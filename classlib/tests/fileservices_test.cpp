/*
 * Exercises the FileServices calls against the host's real file system. The fixture gives each
 * test a folder named after that test, wiped both before and after it runs; the plain tests at the
 * end ask about drives, path expansion and code pages. Calls that return an error code give 0 for
 * success, while the size and attribute queries signal failure with -1 or faInvalid.
 */
#include "classlib/exceptions.h"
#include "classlib/fileservices.h"
#include "classlib/streams.h"

#include <gtest/gtest.h>

#include <string>

using namespace FileServices;

namespace {

// A fresh scratch folder for each test, spelled with the host's separator.
class FileServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::string(::testing::TempDir()) + "tarnwick_fs_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was cut short may have left the folder behind, and CreateFolder fails on one
        // that exists.
        Wipe();
        ASSERT_EQ(CreateFolder(dir_), 0u);
    }
    void TearDown() override { Wipe(); }

    std::string Path(const std::string& name) const { return dir_ + Sep() + name; }
    static std::string Sep() {
#ifdef _WIN32
        return "\\";
#else
        return "/";
#endif
    }
    void Write(const std::string& name, const std::string& text) const {
        TFileStream out(name, fmCreate);
        if (!text.empty()) out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    }
    std::string Read(const std::string& name) const {
        TMemoryStream in;
        in.LoadFromFile(name);
        return std::string(in.Bytes().begin(), in.Bytes().end());
    }

    std::string dir_;

private:
    void Wipe() {
        // Each name is tried both as a file and as a folder, and the results are ignored because
        // usually few of them exist. Attributes are reset first since a read-only file can refuse
        // to be erased. The scratch folder goes last, as it must be empty; a test that makes files
        // under other names has to erase them itself.
        for (const char* name : {"a.txt", "b.txt", "ro.txt", "sub"}) {
            SetAttributes(Path(name), faNormal);
            EraseFile(Path(name));
            RemoveFolder(Path(name));
        }
        RemoveFolder(dir_);
    }
};

TEST_F(FileServicesTest, FoldersAndFiles) {
    EXPECT_TRUE(DirectoryExists(dir_));
    EXPECT_FALSE(FileExists(dir_));
    EXPECT_NE(CreateFolder(dir_), 0u);                           // already there
    EXPECT_NE(CreateFolder(Path("sub") + Sep() + "deeper"), 0u); // parent missing
    EXPECT_EQ(CreateFolder(Path("sub")), 0u);
    EXPECT_EQ(GetAttributes(Path("sub")) & faDirectory, faDirectory);

    Write(Path("a.txt"), "hello");
    EXPECT_TRUE(FileExists(Path("a.txt")));
    EXPECT_FALSE(DirectoryExists(Path("a.txt")));
    EXPECT_EQ(FirstMatchSize(Path("a.txt")), 5);
    EXPECT_EQ(FirstMatchSize(Path("none.txt")), -1);
    EXPECT_EQ(GetAttributes(Path("none.txt")), faInvalid);
    EXPECT_EQ(GetAttributes(""), faInvalid);
    EXPECT_FALSE(FileExists(""));

    // The order matters from here: dir_ still holds a.txt and sub, so removing it must fail. The
    // second erase of a.txt fails because the first one took it away.
    EXPECT_NE(RemoveFolder(dir_), 0u);     // not empty
    EXPECT_NE(EraseFile(Path("sub")), 0u); // a folder is not a file
    EXPECT_EQ(EraseFile(Path("a.txt")), 0u);
    EXPECT_NE(EraseFile(Path("a.txt")), 0u);
    EXPECT_EQ(RemoveFolder(Path("sub")), 0u);
    EXPECT_FALSE(DirectoryExists(Path("sub")));
}

TEST_F(FileServicesTest, CopyKeepsContentsAndTime) {
    Write(Path("a.txt"), "payload");
    // A DOS stamp packs years since 1980 from bit 25, the month from bit 21, the day from bit 16,
    // the hour from bit 11, the minute from bit 5 and half the seconds in the low five bits. This
    // one is 2001-02-03 04:05:06, so the 3 at the end stands for 6 seconds.
    const uint32_t stamp = (2001u - 1980) << 25 | 2u << 21 | 3u << 16 | 4u << 11 | 5u << 5 | 3u;
    ASSERT_EQ(SetLastWriteDos(Path("a.txt"), stamp), 0u);
    EXPECT_EQ(CopyFileTo(Path("a.txt"), Path("b.txt"), true), 0u);
    EXPECT_EQ(Read(Path("b.txt")), "payload");
    uint32_t copied = 0;
    ASSERT_TRUE(GetLastWriteDos(Path("b.txt"), copied));
    EXPECT_EQ(copied, stamp);

    Write(Path("a.txt"), "new");
    // With true as the last argument an existing target makes the copy fail and keeps its
    // contents; with false it is replaced.
    EXPECT_NE(CopyFileTo(Path("a.txt"), Path("b.txt"), true), 0u);
    EXPECT_EQ(Read(Path("b.txt")), "payload");
    EXPECT_EQ(CopyFileTo(Path("a.txt"), Path("b.txt"), false), 0u);
    EXPECT_EQ(Read(Path("b.txt")), "new");
    EXPECT_NE(CopyFileTo(Path("none.txt"), Path("b.txt"), false), 0u);
}

TEST_F(FileServicesTest, LastWriteTimeInDosForm) {
    Write(Path("a.txt"), "x");
    // The valid stamps are 1999-12-31 23:59:58, the latest second the format can hold on that day,
    // and midnight on the leap day of 2024. The last invalid one has hour 24, which fits its five
    // bits but is no time of day.
    struct {
        uint32_t dos;
        bool valid;
    } cases[] = {
        {(1999u - 1980) << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u, true},
        {(2024u - 1980) << 25 | 2u << 21 | 29u << 16 | 0u << 11 | 0u << 5 | 0u, true},
        {(2024u - 1980) << 25 | 13u << 21 | 1u << 16, false}, // month 13
        {(2024u - 1980) << 25 | 0u << 21 | 1u << 16, false},  // month 0
        {(2024u - 1980) << 25 | 1u << 21 | 1u << 16 | 24u << 11, false},
    };
    for (const auto& c : cases) {
        uint32_t result = SetLastWriteDos(Path("a.txt"), c.dos);
        if (!c.valid) {
            EXPECT_NE(result, 0u) << std::hex << c.dos;
            continue;
        }
        // The stamps are even in seconds by their form, so a valid one must read back bit for bit.
        EXPECT_EQ(result, 0u) << std::hex << c.dos;
        uint32_t back = 0;
        ASSERT_TRUE(GetLastWriteDos(Path("a.txt"), back));
        EXPECT_EQ(back, c.dos);
    }
    EXPECT_NE(SetLastWriteDos(Path("none.txt"), cases[0].dos), 0u);
}

TEST_F(FileServicesTest, ReadOnlyAttribute) {
    Write(Path("ro.txt"), "x");
    EXPECT_EQ(GetAttributes(Path("ro.txt")) & (faReadOnly | faDirectory), 0u);
    ASSERT_EQ(SetAttributes(Path("ro.txt"), faReadOnly | faArchive), 0u);
    EXPECT_EQ(GetAttributes(Path("ro.txt")) & faReadOnly, faReadOnly);
    // Root (natively, and under Wine run by root) writes read-only files anyway; where the
    // system refuses the write, the time stamp reports the refusal.
    bool refused = false;
    // Opening for writing probes whether this host enforces the attribute for the current user.
    // The temporary stream is closed at once, so it does not stand in the way of the calls below.
    try {
        TFileStream(Path("ro.txt"), fmOpenWrite);
    } catch (const EFOpenError&) {
        refused = true;
    }
    // 0x21 << 16 sets month 1 and day 1 with year offset 0: 1980-01-01 at midnight. The date is
    // valid, so a failure here comes from the read-only attribute and not from the stamp.
    EXPECT_EQ(SetLastWriteDos(Path("ro.txt"), 0x21 << 16) != 0, refused);
    ASSERT_EQ(SetAttributes(Path("ro.txt"), faArchive), 0u);
    EXPECT_EQ(GetAttributes(Path("ro.txt")) & faReadOnly, 0u);
    TFileStream(Path("ro.txt"), fmOpenWrite).WriteBuffer("y", 1);
    EXPECT_NE(SetAttributes(Path("none.txt"), faArchive), 0u);
}

TEST_F(FileServicesTest, TemporaryFileNames) {
    std::string folder = dir_ + Sep();
    // Number 0 asks for a free name and creates the empty file that holds it, which is why two
    // calls in a row differ. A number other than 0, as further down, only forms the name and
    // creates nothing.
    std::string first = TempFileName(folder, "VMS", 0);
    std::string second = TempFileName(folder, "VMS", 0);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_EQ(name.rfind(folder + "VMS", 0), 0u) << name;
        EXPECT_TRUE(FileExists(name)) << name;
        EXPECT_EQ(FirstMatchSize(name), 0);
        EraseFile(name);
    }
    std::string formed = TempFileName(folder, "VMS", 1);
    // The comparison covers the folder plus four characters, the prefix VMS and the digit 1;
    // whatever follows them is left open.
    EXPECT_EQ(formed.substr(0, folder.size() + 4), folder + "VMS1");
    EXPECT_FALSE(FileExists(formed));

    // Made and left open in one step, under names nobody holds; the number counts on.
    std::string made[2];
    intptr_t handles[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(CreateTempFile(folder, "VMS", made[i], handles[i]), 0u);
    EXPECT_NE(made[0], made[1]);
    {
        // THandleStream does not close its handle when it goes out of scope, so handles[0] stays
        // open for the time stamp and for CloseFile below.
        THandleStream out(handles[0]);
        out.WriteBuffer("data", 4);
    }
    // 2003-07-14 13:37:00. It is set after the data is written, since a later write would move the
    // file's time again; the check after closing shows that the close keeps it.
    const uint32_t stamp = (2003u - 1980) << 25 | 7u << 21 | 14u << 16 | 13u << 11 | 37u << 5;
    EXPECT_EQ(SetLastWriteDosOf(handles[0], stamp), 0u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(made[i].rfind(folder + "VMS", 0), 0u) << made[i];
        EXPECT_EQ(CloseFile(handles[i]), 0u);
        EXPECT_EQ(GetAttributes(made[i]), NewFileAttributes()) << made[i];
    }
    EXPECT_EQ(Read(made[0]), "data");
    uint32_t back = 0;
    ASSERT_TRUE(GetLastWriteDos(made[0], back));
    EXPECT_EQ(back, stamp);
    for (const std::string& name : made) EraseFile(name);
    std::string failed;
    intptr_t none = -1;
    // The folder is missing and is passed without a separator at its end. The call must fail, yet
    // still hand back the name it tried, with the separator put in.
    EXPECT_NE(CreateTempFile(Path("missing"), "VMS", failed, none), 0u);
    EXPECT_EQ(failed.rfind(Path("missing") + Sep() + "VMS", 0), 0u) << failed;

    std::string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(temp.back() == '\\' || temp.back() == '/');
    EXPECT_TRUE(DirectoryExists(temp));
}

TEST_F(FileServicesTest, FlushOpenFile) {
    TFileStream file(Path("a.txt"), fmCreate);
    file.WriteBuffer("abc", 3);
    EXPECT_EQ(FlushFile(file.Handle()), 0u);
    // An invalid handle must come back as an error code, not as an exception.
    EXPECT_NE(FlushFile(THandleStream::InvalidHandle), 0u);
}

TEST(FileServices, DrivesAndFreeSpace) {
#ifdef _WIN32
    const std::string root = "C:\\";
#else
    const std::string root = "/";
#endif
    // Takes for granted that the host's root is on a fixed disk.
    EXPECT_EQ(DriveType(root), dtFixed);
    EXPECT_GE(FreeBytesForCaller(root), 0);
    EXPECT_GE(FreeBytesOnVolume(root), 0);
    // A folder that does not exist gives -1, which keeps failure apart from a full disk with 0
    // bytes free.
    EXPECT_EQ(FreeBytesForCaller(root + "no such folder here"), -1);
    EXPECT_FALSE(CurrentFolder().empty());
}

TEST(FileServices, ExpandFileName) {
#ifdef _WIN32
    EXPECT_EQ(ExpandFileName("C:\\x\\..\\y\\.\\z.zip"), "C:\\y\\z.zip");
    EXPECT_TRUE(IsHostRootedPath("/x") == false);
    std::string cwd = CurrentFolder();
    // The current folder ends in a backslash only at the root of a drive; without this test the
    // expected name would hold two there.
    if (cwd.back() != '\\') cwd += '\\';
    EXPECT_EQ(ExpandFileName("a.zip"), cwd + "a.zip");
#else
    EXPECT_EQ(ExpandFileName("/x/../y/./z.zip"), "/y/z.zip");
    // Backslashes count as separators on POSIX hosts too, and a separator at the end is kept.
    // Going up from the root, as in the next case, stays at the root.
    EXPECT_EQ(ExpandFileName("\\x\\y\\"), "/x/y/");
    EXPECT_EQ(ExpandFileName("/.."), "/");
    EXPECT_EQ(ExpandFileName("a.zip"), CurrentFolder() + "/a.zip");
    EXPECT_TRUE(IsHostRootedPath("/x"));
    EXPECT_TRUE(IsHostRootedPath("\\x"));
    EXPECT_FALSE(IsHostRootedPath("x/y"));
#endif
}

TEST(FileServices, OemToAnsi) {
    EXPECT_EQ(OemToAnsiString("plain.txt"), "plain.txt");
#ifdef _WIN32
    // The literal is split because a hex escape takes in every hex digit that follows: b and e
    // would otherwise become part of \x81.
    EXPECT_EQ(OemToAnsiString("\x81"
                              "ber.txt"),
              "\xC3\xBC"
              "ber.txt"); // OEM code page 437 under Wine, as UTF-8
#else
    // Bytes 81 and E1 are u-umlaut and sharp s in code page 437, each two bytes long in UTF-8. The
    // literal is split so that the escape does not swallow b and e.
    EXPECT_EQ(OemToAnsiString("\x81"
                              "ber\xE1.txt"),
              "\xC3\xBC"
              "ber\xC3\x9F.txt");
    // B0 is the light shade block, U+2591, with three bytes in UTF-8; FF is the no-break space,
    // U+00A0, with two.
    EXPECT_EQ(OemToAnsiString("\xB0\xFF"), "\xE2\x96\x91\xC2\xA0");
#endif
}

} // namespace
