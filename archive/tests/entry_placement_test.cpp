// How an extracted file reaches its place: a temporary file beside it under a name nobody
// holds, a folder that goes away between two entries, the date and read-only attribute that
// must hold after the temporary file is renamed over the destination.
#include "archive/base/messages.h"
#include "archive/tests/extraction.h"
#include "archive/tests/zipbuilder.h"

#include "classlib/fileservices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

using namespace zipbuilder;
using FileServices::faReadOnly;

namespace {

std::string TempName(uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "VMS%X.TMP", n);
    return text;
}

// Files under those names, left by a run that crashed or held by another one, are neither
// overwritten nor removed: the extraction takes the next free names.
TEST(EntryPlacement, TemporaryNamesInUseAreSkippedAndKept) {
    Extraction r({Entry("a.txt", "a"), Entry("b.txt", "b")});
    // The numbers count on through the process: the one taken here, and the three after it.
    std::string first;
    intptr_t handle = -1;
    ASSERT_EQ(FileServices::CreateTempFile(r.out, "VMS", first, handle), 0u);
    FileServices::CloseFile(handle);
    uint32_t n = uint32_t(std::stoul(first.substr(first.rfind("VMS") + 3), nullptr, 16));
    std::vector<std::string> held;
    for (int k = 0; k < 3; ++k) {
        n = (n + 1) & 0xFFFF;
        if (n == 0) n = 1;
        held.push_back(TempName(n));
        r.dir.Write("out" + std::string(1, ScratchDir::Sep()) + held.back(), "held");
    }
    std::vector<std::string> expected = held;
    expected.insert(expected.end(), {"a.txt", "b.txt", first.substr(first.rfind("VMS"))});
    std::sort(expected.begin(), expected.end());

    r.z.ExtractFiles("*.*");
    EXPECT_TRUE(r.failures.empty()) << r.failures.at(0).message;
    EXPECT_EQ(r.Read("a.txt"), "a");
    EXPECT_EQ(r.Read("b.txt"), "b");
    EXPECT_EQ(r.Listing(), expected);
    for (const std::string& name : held) EXPECT_EQ(r.Read(name), "held") << name;
}

// An extraction looks at each folder once; when one goes before a later entry of it, that
// entry finds out as it did when every entry looked: the folder is made again, or the entry
// fails as a missing folder does, and nothing is left behind.
TEST(EntryPlacement, AFolderGoneBetweenTwoEntries) {
    struct Case {
        const char* name;
        TAbExtractOptions options;
        bool fileInItsPlace; // the folder becomes a file of the same name
        bool extracted;
        std::vector<std::string> listing;
    } cases[] = {
        {"removed, made again",
         {eoCreateDirs, eoRestorePath},
         false,
         true,
         {"b.txt", "c.txt", "sub"}},
        {"removed, not to be made", {eoRestorePath}, false, false, {"c.txt"}},
        {"a file in its place", {eoCreateDirs, eoRestorePath}, true, false, {"c.txt", "sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extraction r({Entry("sub/a.txt", "a"), Entry("sub/b.txt", "b"), Entry("c.txt", "c")});
        const std::string sub = r.Out("sub");
        std::filesystem::create_directory(ToNativePath(sub));
        r.z.SetExtractOptions(c.options);
        r.z.OnConfirmProcessItem = [&](TObject*, TAbArchiveItem* item, TAbProcessType, bool&) {
            if (item->GetFileName() != "sub/b.txt") return;
            std::filesystem::remove_all(ToNativePath(sub));
            if (c.fileInItsPlace)
                r.dir.Write("out" + std::string(1, ScratchDir::Sep()) + "sub", "f");
        };
        r.z.ExtractFiles("*.*");

        EXPECT_EQ(r.Listing(), c.listing);
        EXPECT_EQ(r.Read("c.txt"), "c");
        if (c.extracted) {
            EXPECT_TRUE(r.failures.empty()) << r.failures.at(0).message;
            EXPECT_EQ(ScratchDir::Read(sub + ScratchDir::Sep() + "b.txt"), "b");
        } else {
            ASSERT_EQ(r.failures.size(), 1u);
            EXPECT_EQ(r.failures[0].name, "sub/b.txt");
            EXPECT_EQ(r.failures[0].code == AbNoSuchDirectory, !c.fileInItsPlace)
                << r.failures[0].message;
        }
        if (c.fileInItsPlace) {
            EXPECT_EQ(ScratchDir::Read(sub), "f");
        }
    }
}

// The date is set on the temporary file before the rename; the attribute after it. Both
// hold over an earlier file of the name, writable or read-only.
TEST(EntryPlacement, DateAndReadOnlyHoldAfterTheRename) {
    const uint32_t older = (2001u - 1980) << 25 | 2u << 21 | 3u << 16 | 4u << 11 | 5u << 5;
    enum Earlier { none, writable, readOnly };
    for (Earlier earlier : {none, writable, readOnly}) {
        for (bool entryReadOnly : {false, true}) {
            SCOPED_TRACE("earlier " + std::to_string(earlier) + ", read-only entry " +
                         std::to_string(entryReadOnly));
            Entry e("f.txt", "new");
            e.date = (45 << 9) | (3 << 5) | 14;  // 2025-03-14
            e.time = (14 << 11) | (7 << 5) | 15; // 14:07:30
            if (entryReadOnly) e.externalAttributes = 0100444u << 16;
            Extraction r({e});
            const std::string dest = r.Out("f.txt");
            if (earlier != none) {
                r.dir.Write("out" + std::string(1, ScratchDir::Sep()) + "f.txt", "old");
                ASSERT_EQ(FileServices::SetLastWriteDos(dest, older), 0u);
                if (earlier == readOnly) FileServices::SetAttributes(dest, faReadOnly);
            }
            r.z.ExtractFiles("*.*");

            EXPECT_TRUE(r.failures.empty()) << r.failures.at(0).message;
            EXPECT_EQ(ScratchDir::Read(dest), "new");
            uint32_t stamp = 0;
            ASSERT_TRUE(FileServices::GetLastWriteDos(dest, stamp));
            EXPECT_EQ(stamp, uint32_t(e.date) << 16 | e.time);
            EXPECT_EQ((FileServices::GetAttributes(dest) & faReadOnly) != 0, entryReadOnly);
            EXPECT_EQ(r.Listing(), std::vector<std::string>{"f.txt"});
            FileServices::SetAttributes(dest, 0);
        }
    }
}

// Every attribute an entry gives holds on its file, with one thread and with workers, which set
// all but read-only before the rename; over an earlier file that is read-only or hidden too. A
// hidden entry whose file the overwrite question keeps leaves no temporary file.
TEST(EntryPlacement, AttributesHoldAfterTheRename) {
    using namespace FileServices;
    struct Case {
        uint16_t madeBy;
        uint32_t external;
        uint32_t expected; // on Windows; POSIX keeps read-only alone
    } cases[] = {
        {0x0014, faArchive, faArchive},
        {0x0014, faHidden | faSysFile, faHidden | faSysFile},
        {0x0A14, faHidden | faArchive | faReadOnly, faHidden | faArchive | faReadOnly},
        {0x031E, 0100644u << 16, 0},
        {0x031E, 0100444u << 16, faReadOnly},
    };
#if defined(_WIN32)
    // Wine reports the archive bit on every file.
    const uint32_t checked = faReadOnly | faHidden | faSysFile;
#endif
    for (int threads : {1, 3}) {
        for (uint32_t earlier : {0u, faReadOnly, faHidden}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, earlier files " +
                         std::to_string(earlier));
            std::vector<Entry> entries;
            for (size_t i = 0; i < std::size(cases); ++i) {
                entries.emplace_back("f" + std::to_string(i), std::string(40000 + i, 'x'));
                entries.back().versionMadeBy = cases[i].madeBy;
                entries.back().externalAttributes = cases[i].external;
            }
            entries.emplace_back("kept", "new");
            entries.back().versionMadeBy = 0x0014;
            entries.back().externalAttributes = faHidden;
            Extraction r(entries);
            r.z.SetThreadCount(threads);
            r.z.WorkPerThread = 0;
            r.dir.Write("out" + std::string(1, ScratchDir::Sep()) + "kept", "old");
            for (size_t i = 0; i < std::size(cases) && earlier; ++i) {
                const std::string name = "f" + std::to_string(i);
                r.dir.Write("out" + std::string(1, ScratchDir::Sep()) + name, "old");
                SetAttributes(r.Out(name), earlier);
            }
            r.z.OnConfirmOverwrite = [&](std::string& name, bool& confirm) {
                confirm = name.size() < 5 || name.compare(name.size() - 5, 5, "\\kept") != 0;
            };
            r.z.ExtractFiles("*.*");

            EXPECT_TRUE(r.failures.empty()) << r.failures.at(0).message;
            for (size_t i = 0; i < std::size(cases); ++i) {
                const std::string name = r.Out("f" + std::to_string(i));
                EXPECT_EQ(ScratchDir::Read(name).size(), 40000 + i) << i;
#if defined(_WIN32)
                EXPECT_EQ(GetAttributes(name) & checked, cases[i].expected & checked) << i;
#else
                EXPECT_EQ(GetAttributes(name) & faReadOnly, cases[i].expected & faReadOnly) << i;
#endif
                SetAttributes(name, 0);
            }
            EXPECT_EQ(r.Read("kept"), "old");
            EXPECT_EQ(r.Listing(),
                      (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "kept"}));
        }
    }
}

} // namespace
