// Install.ini through the profile routines: what is written is read back, missing parts read
// empty, and a record that cannot be written says so.
#include "common/win32/installini.h"

#include "testsupport/scratch.h"

#include <gtest/gtest.h>

using tarnwick::InstallRecord;

TEST(InstallIni, ReadsBackWhatWasWritten) {
    ScratchFolder folder;
    const std::string file = folder / tarnwick::RecordFileName;
    const InstallRecord written{"C:\\Program Files\\Tarnwick 2.26 100% & \xC3\x9C",
                                "C:\\ProgramData\\Start Menu\\Programs\\Tarnwick-win v2.26",
                                "C:\\Program Files\\Tarnwick 2.26 100% & \xC3\x9C\\InstallLog.Txt",
                                "2.26.1"};
    tarnwick::WriteInstallIni(file, written);
    const InstallRecord read = tarnwick::ReadInstallIni(file);
    EXPECT_EQ(read.InstallationFolder, written.InstallationFolder);
    EXPECT_EQ(read.StartMenuFolder, written.StartMenuFolder);
    EXPECT_EQ(read.InstallLogFile, written.InstallLogFile);
    EXPECT_EQ(read.Version, written.Version);

    // Written again in place: the file keeps one key of each name, in the first order.
    tarnwick::WriteInstallIni(file, {"C:\\T", "C:\\M", "C:\\T\\InstallLog.Txt", "3.0"});
    EXPECT_EQ(ReadUtf16File(file), "[Tarnwick]\r\nInstallationFolder=C:\\T\r\nStartMenuFolder=C:\\M"
                                   "\r\nInstallLogFile=C:\\T\\InstallLog.Txt\r\nVersion=3.0\r\n");
}

// Names outside any one ANSI code page: the file is UTF-16LE with its mark from the start.
TEST(InstallIni, HoldsAnyName) {
    ScratchFolder folder;
    const std::string file = folder / tarnwick::RecordFileName;
    const std::string name =
        "C:\\\xD0\x9F\xD1\x80\xD0\xBE \xCE\xA4\xCE\xAC \xE5\xAE\x89\xE8\xA3\x85";
    tarnwick::WriteInstallIni(file, {name, "C:\\M", name + "\\InstallLog.Txt", "3.0"});
    EXPECT_EQ(ReadWholeFile(file).compare(0, 2, "\xFF\xFE"), 0);
    EXPECT_EQ(ReadUtf16File(file).find("InstallationFolder=" + name + "\r\n"), 12u);
    EXPECT_EQ(tarnwick::ReadInstallIni(file).InstallationFolder, name);
    EXPECT_EQ(tarnwick::ReadInstallIni(file).InstallLogFile, name + "\\InstallLog.Txt");
}

// A record an earlier release wrote in the ANSI code page (1252 here: 0xDC is U+00DC) is read
// as it stands, and converted whole when written again, its other sections kept.
TEST(InstallIni, AnAnsiRecordIsReadAndConverted) {
    if (GetACP() != 1252) GTEST_SKIP() << "the fixture is in code page 1252, this is " << GetACP();
    ScratchFolder folder;
    const std::string file = folder / tarnwick::RecordFileName;
    WriteWholeFile(file, "[Other]\r\nName=\xDC\r\n[Tarnwick]\r\nInstallationFolder=C:\\T \xDC\r\n"
                         "Version=2.26\r\n");
    EXPECT_EQ(tarnwick::ReadInstallIni(file).InstallationFolder, "C:\\T \xC3\x9C");
    tarnwick::WriteInstallIni(file,
                              {"C:\\T \xC3\x9C", "C:\\M", "C:\\T \xC3\x9C\\InstallLog.Txt", "3.0"});
    EXPECT_EQ(ReadUtf16File(file),
              "[Other]\r\nName=\xC3\x9C\r\n[Tarnwick]\r\nInstallationFolder=C:\\T "
              "\xC3\x9C\r\nVersion=3.0\r\nStartMenuFolder=C:\\M\r\n"
              "InstallLogFile=C:\\T \xC3\x9C\\InstallLog.Txt\r\n");
}

TEST(InstallIni, MissingPartsReadEmpty) {
    ScratchFolder folder;
    const InstallRecord none = tarnwick::ReadInstallIni(folder / "Install.ini");
    EXPECT_EQ(none.InstallationFolder, "");
    EXPECT_EQ(none.InstallLogFile, "");
    WriteWholeFile(folder / "Install.ini",
                   "[Other]\r\nVersion=1\r\n[Tarnwick]\r\nVersion=2.26\r\n");
    const InstallRecord partial = tarnwick::ReadInstallIni(folder / "Install.ini");
    EXPECT_EQ(partial.Version, "2.26");
    EXPECT_EQ(partial.StartMenuFolder, "");
}

TEST(InstallIni, AFolderThatCannotHoldItRaises) {
    ScratchFolder folder;
    EXPECT_THROW(tarnwick::WriteInstallIni(folder / "missing\\Install.ini", {"a", "b", "c", "d"}),
                 std::exception);
}
