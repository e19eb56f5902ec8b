/*
 * Exercises TIniFile on files in a scratch folder: the bytes a write leaves on disk, lookups and
 * their defaults, integers, deletions, and the exception for a write that cannot reach its file.
 * Each test builds its own ScratchFolder and shares no state with the others. Inside the first
 * test order matters, because the reads and deletions work on what the earlier writes left.
 */
#include "classlib/win32/inifiles.h"

#include "testsupport/scratch.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFile, WritesInPlaceAndReadsBack) {
    ScratchFolder dir;
    TIniFile ini(dir / "Install.ini");
    ini.WriteString("Tarnwick", "InstallationFolder", "C:\\Program Files\\Tarnwick2.26");
    ini.WriteString("Tarnwick", "StartMenuFolder", "C:\\Start\\Tarnwick-win v2.26");
    ini.WriteString("Tarnwick", "InstallationFolder", "C:\\Program Files\\Tarnwick2.26");
    ini.WriteString("Tarnwick", "Version", "2.26");
    // A key written again keeps its place.
    EXPECT_EQ(ReadWholeFile(dir / "Install.ini"),
              "[Tarnwick]\r\nInstallationFolder=C:\\Program Files\\Tarnwick2.26\r\n"
              "StartMenuFolder=C:\\Start\\Tarnwick-win v2.26\r\nVersion=2.26\r\n");

    EXPECT_EQ(ini.ReadString("Tarnwick", "Version", ""), "2.26");
    EXPECT_EQ(ini.ReadString("tarnwick", "version", ""), "2.26") << "names ignore case";
    EXPECT_EQ(ini.ReadString("Tarnwick", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Other", "Version", ""), "");
    EXPECT_TRUE(ini.SectionExists("Tarnwick"));
    EXPECT_TRUE(ini.ValueExists("Tarnwick", "version"));
    EXPECT_FALSE(ini.ValueExists("Tarnwick", "Missing"));

    ini.WriteInteger("Numbers", "A", -17);
    // "12x" is no number as a whole, so ReadInteger gives the caller's 5 and not the leading 12.
    ini.WriteString("Numbers", "B", "12x");
    EXPECT_EQ(ini.ReadInteger("Numbers", "A", 0), -17);
    EXPECT_EQ(ini.ReadInteger("Numbers", "B", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Numbers", "C", 7), 7);

    ini.DeleteKey("Tarnwick", "StartMenuFolder");
    EXPECT_FALSE(ini.ValueExists("Tarnwick", "StartMenuFolder"));
    ini.EraseSection("Numbers");
    EXPECT_FALSE(ini.SectionExists("Numbers"));
}

TEST(IniFile, MissingFileReadsDefaultsAndLongValuesComeBackWhole) {
    ScratchFolder dir;
    TIniFile missing(dir / "Tarnwick.ini");
    EXPECT_EQ(missing.ReadString("Tarnwick", "Version", ""), "");

    // At 5000 characters the value outgrows a 4096-byte buffer, so a read of fixed size would
    // return it cut.
    std::string longValue(5000, 'v');
    TIniFile ini(dir / "long.ini");
    ini.WriteString("S", "K", longValue);
    EXPECT_EQ(ini.ReadString("S", "K", ""), longValue);
}

TEST(IniFile, WriteIntoMissingFolderRaises) {
    ScratchFolder dir;
    // The constructor stands outside EXPECT_THROW: naming an unreachable file must not throw, only
    // writing to it.
    TIniFile ini(dir / "no such folder\\Install.ini");
    EXPECT_THROW(ini.WriteString("Tarnwick", "Version", "2.26"), EIniFileException);
}

} // namespace
