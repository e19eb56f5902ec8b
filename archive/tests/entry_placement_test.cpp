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

} // namespace
