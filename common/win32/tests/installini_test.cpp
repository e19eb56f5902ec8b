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
    EXPECT_EQ(ReadWholeFile(file), "[Tarnwick]\r\nInstallationFolder=C:\\T\r\nStartMenuFolder=C:\\M"
                                   "\r\nInstallLogFile=C:\\T\\InstallLog.Txt\r\nVersion=3.0\r\n");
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
