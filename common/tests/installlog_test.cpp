// The install log as the zip reader writes it while setup.exe extracts, read back the way
// Uninstall.exe reads it.
#include "common/installlog.h"

#include "archive/tests/zipbuilder.h"
#include "archive/unzipper.h"
#include "classlib/stringlist.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zipbuilder;

// The deletion list entry of Uninstall.exe for each log line.
TEST(InstallLog, LineNamesUpToTheFirstBlank) {
    struct Case {
        const char *line, *name;
    } cases[] = {
        {"bin/tool.exe extracted 3/14/2005 2:07:31 PM", "bin/tool.exe"},
        {"doc/My Guide.pdf extracted 3/14/2005 2:07:31 PM", "doc/My"},
        {" bin/tool.exe extracted", ""},
        {"", ""},
        {"README", "README"},
    };
    for (const Case& c : cases) EXPECT_EQ(tarnwick::LogEntryName(c.line), c.name) << c.line;
}

TEST(InstallLog, WrittenByTheArchiveReadByTheUninstallersRule) {
    ScratchDir dir;
    const std::string out = dir / "out";
    std::filesystem::create_directory(ToNativePath(out));
    const std::string archive = dir.Write("Tarnwick.zip", Build({{"Uninstall.exe", "u"},
                                                                 Entry("bin/", ""),
                                                                 {"bin/tarnsh.exe", "t"},
                                                                 {"doc/man/tarnsh.pdf", "m"}})[0]);
    const std::string log = out + ScratchDir::Sep() + tarnwick::InstallLogName;
    {
        TAbUnZipper z;
        z.SetFileName(archive);
        z.SetBaseDirectory(out);
        z.SetExtractOptions({eoCreateDirs, eoRestorePath});
        z.SetLogFile(log);
        z.SetLogging(true);
        z.ExtractFiles("*.*");
    }
    std::string text = ScratchDir::Read(log);
    ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
    TStringList lines;
    lines.SetText(text.substr(3));
    ASSERT_EQ(lines.Count(), 4);
    // The first line names the payload by its full path: the uninstaller's deletion of it
    // fails harmlessly.
    EXPECT_EQ(tarnwick::LogEntryName(lines[0]), archive.substr(0, archive.find(' ')));
    EXPECT_EQ(tarnwick::LogEntryName(lines[1]), "Uninstall.exe");
    EXPECT_EQ(tarnwick::LogEntryName(lines[2]), "bin/tarnsh.exe");
    EXPECT_EQ(tarnwick::LogEntryName(lines[3]), "doc/man/tarnsh.pdf");
}
