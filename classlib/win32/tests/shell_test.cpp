/*
 * Checks the shell wrappers and the date text against the running system. The link tests save
 * through TShellLink while a ComInitializer is alive, then compare what ReadShellLink gets from
 * the file. Results that vary by machine are not fixed here: folders are checked for their shape,
 * and dates against the system's own formatting calls.
 */
#include "classlib/datetimetext.h"
#include "classlib/win32/shell.h"
#include "classlib/win32/shelllink.h"

#include "testsupport/scratch.h"

#include <gtest/gtest.h>

namespace {

TEST(Shell, SpecialFoldersAreKnown) {
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_COMMON_PROGRAMS, CSIDL_FONTS}) {
        std::string path = SpecialFolderPath(csidl);
        // Stops the test on a short path, because path[1] and back() below need the characters to
        // be there. A bare root such as "C:\" has three and fails too.
        ASSERT_GT(path.size(), 3u) << csidl;
        EXPECT_EQ(path[1], ':') << path;
        EXPECT_NE(path.back(), '\\') << path;
    }
}

TEST(Shell, LinkIsSavedAndReadBack) {
    ScratchFolder dir;
    std::string target = dir.Path() + "\\bin\\tarnview.exe";
    std::string linkFile = dir / "tarncut.lnk";
    {
        // Declared before link and therefore destroyed after it, so COM stays initialized for the
        // link's whole life.
        ComInitializer com;
        TShellLink link;
        link.SetPath(target);
        link.SetArguments("tarncut");
        link.SetWorkingDirectory(dir.Path() + "\\bin\\");
        ASSERT_EQ(link.Save(linkFile, true), S_OK);
    }
    // The block's ComInitializer has ended, so ReadShellLink has to work without one from its
    // caller.
    TShellLinkInfo info = ReadShellLink(linkFile);
    EXPECT_EQ(info.Target, target) << "a target that does not exist is kept";
    EXPECT_EQ(info.Arguments, "tarncut");
    EXPECT_EQ(info.WorkingDirectory, dir.Path() + "\\bin\\");

    // Saving over an existing link replaces it.
    {
        ComInitializer com;
        TShellLink link;
        link.SetPath(dir.Path() + "\\Uninstall.exe");
        ASSERT_EQ(link.Save(linkFile, true), S_OK);
    }
    info = ReadShellLink(linkFile);
    EXPECT_EQ(info.Target, dir.Path() + "\\Uninstall.exe");
    // The second link set no arguments; "tarncut" here would mean that the old file's contents had
    // survived.
    EXPECT_EQ(info.Arguments, "");
}

TEST(Shell, LinkSaveFailsWithoutItsFolderOrWithAnOverlongName) {
    ScratchFolder dir;
    ComInitializer com;
    TShellLink link;
    link.SetPath(dir / "x.exe");
    EXPECT_TRUE(FAILED(link.Save(dir / "missing\\x.lnk", true)));
    // Too long for the shell: refused whole instead of being saved under a cut name.
    std::string overlong = dir.Path() + "\\" + std::string(300, 'a') + ".lnk";
    // The 300 letters alone exceed MAX_PATH, which is 260.
    EXPECT_TRUE(FAILED(link.Save(overlong, true)));
    EXPECT_THROW(ReadShellLink(dir / "missing.lnk"), EOleError);
}

TEST(Shell, OpenVerbRunsABatchFile) {
    ScratchFolder dir;
    // No blank before '>': echo would write it to the file, and the text is compared exactly.
    WriteWholeFile(dir / "touch.bat", "echo done> \"" + (dir / "out.txt") + "\"\r\n");
    INT_PTR result = ShellOpen(nullptr, dir / "touch.bat", "", dir.Path(), SW_HIDE);
    // Results above 32 mean success, as with ShellExecute. The batch file may still be running, so
    // the loop polls for its output, at most 1200 times 100 ms, or two minutes.
    ASSERT_GT(result, 32);
    // Generous: starting the command interpreter takes seconds under emulation on a busy machine.
    for (int i = 0; i < 1200 && ReadWholeFile(dir / "out.txt") == "<missing>"; ++i) Sleep(100);
    EXPECT_EQ(ReadWholeFile(dir / "out.txt"), "done\r\n");
    EXPECT_LE(ShellOpen(nullptr, dir / "no such.rtf", "", "", SW_SHOW), 32);
    BroadcastSettingChange("Environment", 5000);
}

TEST(DateTimeText, UsesTheRegionalFormats) {
    TDateTimeParts when;
    when.Year = 2005;
    when.Month = 3;
    when.Day = 14;
    when.Hour = 14;
    when.Minute = 7;
    when.Second = 31;
    // The third field is the day of the week: 1 for Monday, then the 14th.
    SYSTEMTIME st{2005, 3, 1, 14, 14, 7, 31, 0};
    char date[64], time[64];
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, sizeof time);
    EXPECT_EQ(DateTimeToStr(when), std::string(date) + " " + time);
    when.Hour = when.Minute = when.Second = 0;
    EXPECT_EQ(DateTimeToStr(when), date) << "midnight shows the date only";
    EXPECT_GE(NowParts().Year, 2024);
}

} // namespace
