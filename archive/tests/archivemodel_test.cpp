/*
 * Builds small zip archives in scratch folders and checks name lookup, masks, progress, extraction
 * and output paths against them. Archive tests that need only what their own calls cause go
 * through Opened, which hooks the events, opens the archive and then drops the progress of
 * loading. Tests about loading itself, or about an open that fails, wire up their own unzipper.
 * The ConfirmPath tests call AbConfirmPath directly, with no archive.
 */
#include "archive/base/errors.h"
#include "archive/tests/zipbuilder.h"
#include "archive/unzipper.h"

#include "classlib/fileservices.h"

#include <gtest/gtest.h>

using namespace zipbuilder;

namespace {

Entry Dir(const std::string& name) {
    return Entry(name, "");
}

// An unzipper on a built archive, recording its archive progress.
struct Opened {
    // Declared first so that it is destroyed last, after z, which opens a file in this folder.
    ScratchDir dir;
    TAbUnZipper z;
    std::vector<int> progress;
    std::vector<std::pair<std::string, int32_t>> failures;

    explicit Opened(const std::vector<Entry>& entries, const Options& o = Options()) {
        std::string name = dir.Write("test.zip", Build(entries, o)[0]);
        // Both handlers capture this, so an Opened has to stay where it was constructed.
        z.OnArchiveProgress = [this](TObject*, uint8_t p, bool&) { progress.push_back(p); };
        z.OnProcessItemFailure = [this](TObject*, TAbArchiveItem* item, TAbProcessType,
                                        TAbErrorClass, int32_t code) {
            failures.emplace_back(item->GetFileName(), code);
        };
        z.SetFileName(name);
        // Loading reports progress too; without this, the expected lists would begin with its
        // values.
        progress.clear();
    }
};

TEST(ArchiveList, HashAndLookup) {
    // The ELF hash of the upper-cased name, modulo 1021.
    EXPECT_EQ(TAbArchiveList::GenerateHash(""), 0);
    // 'A' is 65, below 1021, so the modulo leaves a one-letter name's hash at its character code.
    EXPECT_EQ(TAbArchiveList::GenerateHash("a"), 'A' % 1021);
    EXPECT_EQ(TAbArchiveList::GenerateHash("ab"), TAbArchiveList::GenerateHash("AB"));
    Opened o({{"Read.me", "1"}, {"doc/a.txt", "2"}, {"READ.ME", "3"}});
    EXPECT_EQ(o.z.FindFile("doc/A.TXT"), 1);
    EXPECT_EQ(o.z.FindFile("read.me"), 2); // the later of two names equal but for case
    EXPECT_EQ(o.z.FindFile("missing"), -1);
    EXPECT_THROW(o.z.Items(3), EListError);
}

TEST(ArchiveModel, ProgressIsReportedNPlusOneTimes) {
    Opened o({{"a.txt", "a"}, Dir("doc/"), {"doc/b.txt", "b"}});
    o.z.SetBaseDirectory(o.dir.Path());
    o.z.ExtractFiles("*.*");
    // Each item gives its position times 100 over 3, cut to a whole number: 33, 66, 100; a closing
    // 100 follows. The folder entry takes a step although "*.*" does not match it.
    EXPECT_EQ(o.progress, (std::vector<int>{33, 66, 100, 100}));
    EXPECT_TRUE(FileServices::FileExists(o.dir / "b.txt")); // no restored paths by default
    EXPECT_FALSE(FileServices::DirectoryExists(o.dir / "doc"));
}

TEST(ArchiveModel, EmptyArchive) {
    ScratchDir dir;
    TAbUnZipper z;
    std::vector<int> progress;
    z.OnArchiveProgress = [&](TObject*, uint8_t p, bool&) { progress.push_back(p); };
    z.SetFileName(dir.Write("empty.zip", Build({})[0]));
    EXPECT_EQ(z.Count(), 0);
    EXPECT_EQ(progress, std::vector<int>{100}); // loading
    z.ExtractFiles("*.*");
    // The vector is not cleared after loading, so an unchanged list shows that the extraction
    // added nothing.
    EXPECT_EQ(progress, std::vector<int>{100}); // nothing for an extraction
}

TEST(ArchiveModel, EntryCountsOfTheEndRecordOnlyShapeProgress) {
    Options none;
    // The end record claims no entries, yet all three are loaded: the items come from the
    // directory itself, and the count serves only for the percentage.
    none.totalEntries = 0;
    Opened zero({{"a", "1"}, {"b", "2"}, {"c", "3"}}, none);
    EXPECT_EQ(zero.z.Count(), 3);
    Options one;
    one.totalEntries = 1;
    std::vector<Entry> many;
    for (int i = 0; i < 4; i++) many.emplace_back("f" + std::to_string(i), "x");
    ScratchDir dir;
    TAbUnZipper z;
    std::vector<int> progress;
    z.OnArchiveProgress = [&](TObject*, uint8_t p, bool&) { progress.push_back(p); };
    z.SetFileName(dir.Write("few.zip", Build(many, one)[0]));
    // With a claimed total of 1, each of the four items adds a full 100. The progress is a
    // uint8_t, so 300 arrives as 44 and 400 as 144, before the closing 100.
    EXPECT_EQ(progress, (std::vector<int>{100, 200, 300 % 256, 400 % 256, 100}));
}

TEST(ArchiveModel, AbortWhileLoadingLeavesTheArchiveInvalid) {
    ScratchDir dir;
    TAbUnZipper z;
    // With two entries the first report is 50, so loading is aborted at the first item.
    z.OnArchiveProgress = [&](TObject*, uint8_t p, bool& abort) { abort = p >= 50; };
    EXPECT_THROW(z.SetFileName(dir.Write("a.zip", Build({{"a", "1"}, {"b", "2"}})[0])),
                 EAbUserAbort);
    EXPECT_EQ(z.Status(), asInvalid);
    EXPECT_THROW(z.ExtractFiles("*.*"), EAbNoArchive);
}

TEST(ArchiveModel, MatchingByMasks) {
    Opened o({{"a.doc", "1"}, {"b.txt", "2"}, {"bin/tool.exe", "3"}, Dir("doc/")});
    auto item = [&](int i) { return o.z.Items(i); };
    EXPECT_TRUE(item(0)->MatchesStoredNameEx("*.txt; *.doc"));
    // An empty mask list matches nothing, not everything.
    EXPECT_FALSE(item(0)->MatchesStoredNameEx(""));
    EXPECT_TRUE(item(2)->MatchesStoredName("bin/*.*"));
    // Masks ignore case and take either slash, though the stored name uses '/'.
    EXPECT_TRUE(item(2)->MatchesStoredName("BIN\\*.EXE"));
    EXPECT_FALSE(item(2)->MatchesStoredName("doc/*.*"));
    EXPECT_FALSE(item(3)->MatchesStoredName("*.*"));
    EXPECT_TRUE(item(2)->MatchesDiskName("bin\\tool.*"));
    EXPECT_EQ(item(2)->DiskFileName, "bin\\tool.exe");
    EXPECT_EQ(item(2)->GetDiskPath(), "bin\\");
    o.z.SetBaseDirectory(o.dir.Path());
    // Both options are needed for bin\tool.exe: without eoRestorePath the file would land directly
    // in the base directory, and without eoCreateDirs the missing folder would raise. a.doc
    // matches both mask lists, and the exclusion wins.
    o.z.SetExtractOptions({eoCreateDirs, eoRestorePath});
    o.z.ExtractFilesEx("*.*", "*.doc");
    EXPECT_FALSE(FileServices::FileExists(o.dir / "a.doc"));
    EXPECT_TRUE(FileServices::FileExists(o.dir / "b.txt"));
    EXPECT_TRUE(FileServices::FileExists(o.dir / "bin" + ScratchDir::Sep() + "tool.exe"));
}

TEST(ArchiveModel, BaseDirectory) {
    ScratchDir dir;
    TAbUnZipper z;
    z.SetFileName(dir.Write("a.zip", Build({{"a", "1"}})[0]));
    TAbArchive& a = *z.Archive;
    a.SetBaseDirectory(dir.Path() + "\\");
    EXPECT_EQ(a.BaseDirectory(), dir.Path());
    a.SetBaseDirectory("");
    EXPECT_EQ(a.BaseDirectory(), "");
    // A refused folder leaves the previous value in place, here the empty one.
    EXPECT_THROW(a.SetBaseDirectory(dir / "missing"), EAbNoSuchDirectory);
    EXPECT_EQ(a.BaseDirectory(), "");
#ifdef _WIN32
    // A drive root keeps its backslash, because "C:" alone means the current folder of that drive.
    a.SetBaseDirectory("C:\\");
    EXPECT_EQ(a.BaseDirectory(), "C:\\");
#endif
}

TEST(ConfirmPath, FormsTheOutputPath) {
    ScratchDir dir;
    const std::string base = dir.Path();
    const char sep = ScratchDir::Sep();
    std::string name = "bin/tool.exe";
    // The name is both input and output: the entry's name goes in and the full path comes out, so
    // each call below sets it anew.
    ASSERT_TRUE(AbConfirmPath(base, name, {eoCreateDirs, eoRestorePath}, nullptr));
    EXPECT_EQ(name, base + "\\bin\\tool.exe");
    EXPECT_TRUE(FileServices::DirectoryExists(dir / "bin"));

    name = "deep/er/x.txt";
    // Without eoRestorePath the folder part is dropped before any folder is made, so eoCreateDirs
    // has nothing to create.
    ASSERT_TRUE(AbConfirmPath(base, name, {eoCreateDirs}, nullptr));
    EXPECT_EQ(name, base + "\\x.txt");
    EXPECT_FALSE(FileServices::DirectoryExists(dir / "deep"));

    name = "nowhere/x.txt";
    EXPECT_THROW(AbConfirmPath(base, name, {eoRestorePath}, nullptr), EAbNoSuchDirectory);

    // The overwrite question, in the folder the first call made: refused, the name stays.
    name = "bin/tool.exe";
    dir.Write(std::string("bin") + sep + "tool.exe", "old");
    std::string asked;
    EXPECT_FALSE(AbConfirmPath(base, name, {eoCreateDirs, eoRestorePath},
                               [&](std::string& n, bool& confirm) {
                                   // The handler receives the full output path, not the entry's
                                   // name.
                                   asked = n;
                                   confirm = false;
                               }));
    EXPECT_EQ(asked, base + "\\bin\\tool.exe");
    EXPECT_EQ(name, "bin/tool.exe");
    EXPECT_EQ(ScratchDir::Read(dir / "bin" + std::string(1, sep) + "tool.exe"), "old");
}

TEST(ConfirmPath, NamesLeavingTheBaseDirectoryAreRefused) {
    ScratchDir dir;
    // The base is a folder inside the scratch folder, so a file that climbed one level would land
    // where the check after the loop looks for it.
    const std::string base = dir / "base";
    std::filesystem::create_directory(ToNativePath(base));
    // The second name goes down one level and up two. "C:evil.txt" has no slash but still names
    // another drive's current folder. "a/.." does not climb above the base, but resolves to the
    // base itself and so names no file.
    for (const char* hostile :
         {"../evil.txt", "a/../../evil.txt", "..\\evil.txt", "/etc/evil", "\\evil.txt",
          "C:evil.txt", "C:/evil.txt", "\\\\srv\\share\\e", "a/.."}) {
        std::string name = hostile;
        EXPECT_THROW(AbConfirmPath(base, name, {eoCreateDirs, eoRestorePath}, nullptr),
                     EAbException)
            << hostile;
    }
    EXPECT_FALSE(FileServices::FileExists(dir / "evil.txt"));
    // Dots that stay below are fine.
    std::string name = "a/..b/c..";
    // Only a whole component ".." climbs; "..b" and "c.." are ordinary names, so a plain search
    // for two dots would refuse too much.
    EXPECT_TRUE(AbConfirmPath(base, name, {eoCreateDirs, eoRestorePath}, nullptr));
}

} // namespace
