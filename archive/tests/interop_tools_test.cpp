// Archives made during the test by Info-ZIP zip, 7-Zip and Python's zipfile, checked first
// by Info-ZIP unzip, then tested and extracted by this reader. The tools run natively only:
// under Wine these tests are skipped (the checked-in archives cover that side).
#include "archive/tests/zipbuilder.h"
#include "archive/unzipper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zipbuilder;

namespace {

#ifndef _WIN32

bool Have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& folder, const std::string& command) {
    return std::system(("cd '" + folder + "' && (" + command + ") >/dev/null 2>&1").c_str());
}

// Sources the tools pack: text, incompressible bytes, an empty file and one in a folder.
struct Sources {
    ScratchDir dir;
    std::map<std::string, std::string> files;
    Sources() {
        std::string text, noise(150000, '\0');
        for (int i = 0; i < 3000; i++)
            text += "line " + std::to_string(i * 37 % 1000) + " of text\n";
        uint32_t x = 12345;
        for (char& c : noise) c = char((x = x * 1103515245 + 12345) >> 23);
        files = {{"a.txt", text}, {"r.bin", noise}, {"empty", ""}, {"dir/sub.txt", "below"}};
        std::filesystem::create_directory(ToNativePath(dir / "dir"));
        for (const auto& [name, data] : files) dir.Write(name, data);
    }
};

struct Result {
    std::vector<std::string> failures;
    std::map<std::string, std::string> extracted;
};

// Tests every entry, then extracts them all below a fresh folder and reads them back.
Result TestAndExtract(const std::string& archive, const std::string& password) {
    Result r;
    TAbUnZipper z;
    z.SetPassword(password);
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass,
                                 int32_t) {
        r.failures.push_back(item->GetFileName() + ": " + z.Archive->LastFailureMessage);
    };
    z.SetFileName(archive);
    for (int i = 0; i < z.Count(); i++) z.TestAt(i);
    ScratchDir out;
    z.SetBaseDirectory(out.Path());
    z.SetExtractOptions({eoCreateDirs, eoRestorePath});
    z.ExtractFiles("*.*");
    for (int i = 0; i < z.Count(); i++) {
        const std::string name = z.Items(i)->GetFileName();
        if (name.empty() || name.back() == '/') continue;
        r.extracted[name] = ScratchDir::Read(out / name);
    }
    return r;
}

TEST(InteropTools, ArchivesOfZip7zAndPython) {
    Sources src;
    const std::string all = "a.txt r.bin empty dir/sub.txt";
    const std::string py = "python3 -c \"import sys, zipfile as Z; "
                           "z = Z.ZipFile(sys.stdout.buffer, 'w', Z.ZIP_{}); "
                           "[z.write(n) for n in sys.argv[1:]]; z.close()\" " +
                           all + " > out.zip";
    auto python = [&](const char* method) {
        std::string c = py;
        return c.replace(c.find("{}"), 2, method);
    };
    // Every entry with zip64 extra fields, whatever its size: to a file, and to a pipe with
    // 8-byte sizes in the data descriptors.
    auto python64 = [&](const char* method, const char* to) {
        return std::string("python3 -c \"import sys, zipfile as Z; "
                           "z = Z.ZipFile(") +
               to + ", 'w', Z.ZIP_" + method +
               "); [(lambda f: (f.write(open(n, 'rb').read()), f.close()))"
               "(z.open(n, 'w', force_zip64=True)) for n in sys.argv[1:]]; z.close()\" " +
               all + (std::string(to) == "'out.zip'" ? "" : " > out.zip");
    };
    struct Case {
        const char* tool;
        std::string command, password;
    } cases[] = {
        {"zip", "zip -q -0 out.zip " + all, ""},
        {"zip", "zip -q -1 out.zip " + all, ""},
        {"zip", "zip -q -9 out.zip " + all, ""},
        {"zip", "zip -q -P 'pass word' out.zip " + all, "pass word"},
        {"zip", "zip -q -0 -P secret out.zip " + all, "secret"},
        {"zip", "zip -q -fd -P secret out.zip " + all, "secret"}, // data descriptors
        {"zip", "zip -q -fd out.zip " + all, ""},
        {"7z", "7z a -tzip -mm=Deflate64 out.zip " + all, ""},
        {"7z", "7z a -tzip -mx=9 -mem=ZipCrypto -pSecret7 out.zip " + all, "Secret7"},
        {"7z", "7z a -tzip -mm=Copy -mem=ZipCrypto -pSecret7 out.zip " + all, "Secret7"},
        {"python3", python("STORED"), ""},
        {"python3", python("DEFLATED"), ""}, // to a pipe: data descriptors
        {"zip", "zip -q -fz out.zip " + all, ""},
        {"zip", "zip -q -0 -fz out.zip " + all, ""},
        {"python3", python64("STORED", "'out.zip'"), ""},
        {"python3", python64("DEFLATED", "'out.zip'"), ""},
        {"python3", python64("DEFLATED", "sys.stdout.buffer"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The dependencies install every tool: one missing is a failure, not a skip.
        ASSERT_TRUE(Have(c.tool)) << c.tool << " is missing";
        ASSERT_TRUE(Have("unzip")) << "unzip is missing";
        std::filesystem::remove(ToNativePath(src.dir / "out.zip"));
        ASSERT_EQ(Shell(src.dir.Path(), c.command), 0);
        const std::string password = c.password.empty() ? "" : "-P '" + c.password + "' ";
        ASSERT_EQ(Shell(src.dir.Path(), "unzip -tq " + password + "out.zip"), 0);
        Result r = TestAndExtract(src.dir / "out.zip", c.password);
        EXPECT_EQ(r.failures, std::vector<std::string>{});
        EXPECT_TRUE(r.extracted == src.files);
    }
}

TEST(InteropTools, StreamedFromStandardInput) {
    if (!Have("zip") || !Have("unzip")) GTEST_SKIP() << "Info-ZIP zip or unzip missing";
    Sources src;
    // Read from a pipe and written to one: the entry "-" carries a data descriptor. Without
    // -fz- its sizes are zip64 records, 8 bytes in the extra fields and the descriptor.
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64);
        const std::string zip = zip64 ? "zip -q" : "zip -q -fz-";
        ASSERT_EQ(Shell(src.dir.Path(), "cat r.bin | " + zip + " - - | cat > out.zip"), 0);
        ASSERT_EQ(Shell(src.dir.Path(), "unzip -tq out.zip"), 0);
        Result r = TestAndExtract(src.dir / "out.zip", "");
        EXPECT_EQ(r.failures, std::vector<std::string>{});
        EXPECT_TRUE(r.extracted["-"] == src.files["r.bin"]);
    }
}

TEST(InteropTools, SplitSetOpenedThroughEachVolume) {
    if (!Have("zip") || !Have("7z")) GTEST_SKIP() << "Info-ZIP zip or 7z missing";
    Sources src;
    ASSERT_EQ(Shell(src.dir.Path(), "zip -q -0 -s 64k set.zip a.txt r.bin dir/sub.txt"), 0);
    ASSERT_EQ(Shell(src.dir.Path(), "7z t set.zip"), 0); // unzip reads no split sets
    for (const char* volume : {"set.z01", "set.z02", "set.zip"}) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(FileServices::FileExists(src.dir / volume));
        Result r = TestAndExtract(src.dir / volume, "");
        EXPECT_EQ(r.failures, std::vector<std::string>{});
        EXPECT_EQ(r.extracted.size(), 3u);
        for (const auto& [name, data] : r.extracted) EXPECT_TRUE(data == src.files[name]) << name;
    }
}

TEST(InteropTools, SelfExtractingLayoutWithAStub) {
    if (!Have("zip") || !Have("unzip")) GTEST_SKIP() << "Info-ZIP zip or unzip missing";
    Sources src;
    src.dir.Write("stub", "MZ" + std::string(4094, '\x90'));
    ASSERT_EQ(Shell(src.dir.Path(), "zip -q plain.zip " + std::string("a.txt r.bin")), 0);
    // As concatenated, the offsets do not count the stub; zip -A adjusts them.
    ASSERT_EQ(Shell(src.dir.Path(), "cat stub plain.zip > raw.exe && cp raw.exe adjusted.exe && "
                                    "zip -q -A adjusted.exe"),
              0);
    for (const char* exe : {"raw.exe", "adjusted.exe"}) {
        SCOPED_TRACE(exe);
        // 1: unzip warns about the bytes in front of the unadjusted archive.
        EXPECT_LE(Shell(src.dir.Path(), std::string("unzip -tq ") + exe), 256);
        TAbUnZipper probe;
        probe.SetFileName(src.dir / exe);
        EXPECT_EQ(probe.ArchiveType(), atSelfExtZip);
        EXPECT_EQ(static_cast<TAbZipArchive&>(*probe.Archive).StubSize, 4096);
        probe.CloseArchive();
        Result r = TestAndExtract(src.dir / exe, "");
        EXPECT_EQ(r.failures, std::vector<std::string>{});
        EXPECT_TRUE(r.extracted["a.txt"] == src.files["a.txt"]);
        EXPECT_TRUE(r.extracted["r.bin"] == src.files["r.bin"]);
    }
}

#else

TEST(InteropTools, NativeOnly) {
    GTEST_SKIP() << "the archiving tools run natively";
}

#endif

} // namespace
