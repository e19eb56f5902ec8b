// Failed entries: whatever the road, an existing destination keeps its bytes, no temporary
// file remains and the failure reaches the event with its message; the other entries and the
// archive go on.
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/tests/extraction.h"
#include "archive/tests/zipbuilder.h"
#include "archive/tests/zipentries.h"
#include "archive/unzipper.h"
#include "archive/zip/fileplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace zipbuilder;
using namespace FileServices;

namespace {

// Repeatable text of exactly size bytes: the line numbers run 0, 919, 838 and so on, and the last
// line is cut where size falls.
std::string Sample(size_t size) {
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += "line " + std::to_string(i * 7919 % 1000) + "\n";
    s.resize(size);
    return s;
}

// What stands at the destination before the extraction: nothing, a file holding "good", or that
// file made read-only.
enum Destination { none, good, readOnly };

// One way for an entry to fail. The entry is built by a function so that each run gets a fresh
// one; prepare sets up the extraction and does nothing by default, so the test can call it for
// every row.
struct Road {
    const char* name;
    std::function<Entry()> entry;
    // Empty where any text will do, since an empty string is found in every message.
    std::string message; // part of the failure's text
    std::function<void(Extraction&)> prepare = [](Extraction&) {};
};

Entry Damaged(Entry e) {
    e.badCrc = true;
    return e;
}

// The lambdas capture by value because they run after this function has returned and its text is
// gone.
std::vector<Road> Roads() {
    const std::string text = Sample(20000);
    const std::string crc = AbStrRes(AbZipBadCRC);
    std::vector<Road> roads = {
        {"CRC, stored", [=] { return Damaged(Entry("f.txt", text)); }, crc},
        {"CRC, deflated", [=] { return Damaged(Deflated("f.txt", text)); }, crc},
        {"CRC, shrunk", [=] { return Damaged(ShrunkEntry("f.txt", text)); }, crc},
        {"CRC, imploded", [=] { return Damaged(ImplodedEntry("f.txt", text)); }, crc},
        {"truncated data",
         [=] {
             // Half of the packed bytes are dropped. No particular message is asked for, only that
             // there is one.
             Entry e = Deflated("f.txt", text);
             e.packed.resize(e.packed.size() / 2);
             return e;
         },
         ""},
        {"wrong password",
         [=] {
             Entry e("f.txt", text);
             e.password = "right";
             return e;
         },
         AbStrRes(AbInvalidPassword), [](Extraction& r) { r.z.SetPassword("wrong"); }},
        {"item abort", [=] { return Deflated("f.txt", text); }, AbStrRes(AbUserAbort),
         [](Extraction& r) {
             // Aborts at the first progress report. The handler stays set until the test removes
             // it, or it would abort the next entry as well.
             r.z.OnArchiveItemProgress = [](TObject*, TAbArchiveItem*, uint8_t, bool& abort) {
                 abort = true;
             };
         }},
        // 5.5 KB of deflate64 declaring 1 KB and decoding to 100 MB.
        {"declared size exceeded",
         [=] { return Deflate64Bomb("f.txt", text.substr(0, 1024), 100u << 20); },
         "decodes to more"},
        {"declared size not reached",
         [=] {
             // The replacement block is well formed but gives 1000 bytes where the entry's text
             // has 20000, so the decoder meets a proper end too early.
             Entry e = Deflated("f.txt", text);
             e.packed = StoredBlock(text.substr(0, 1000));
             return e;
         },
         "ends short"},
    };
#ifndef _WIN32
    // A write the system refuses, as on a full disk: files may not grow past 4 KB.
    roads.push_back({"write refused", [=] { return Entry("f.txt", text); }, std::strerror(EFBIG),
                     [](Extraction& r) {
                         // By default this signal ends the process when a file passes its limit;
                         // ignored, the write fails with EFBIG instead.
                         std::signal(SIGXFSZ, SIG_IGN);
                         rlimit limit{4096, RLIM_INFINITY};
                         // The limit is set only once the entry is about to be processed, which is
                         // inside the scope that lifts it again. It is captured by value, as the
                         // local is gone by then.
                         r.z.OnConfirmProcessItem = [limit](TObject*, TAbArchiveItem*,
                                                            TAbProcessType, bool&) {
                             setrlimit(RLIMIT_FSIZE, &limit);
                         };
                     }});
#endif
    return roads;
}

#ifndef _WIN32
// Lifts the file size limit when the scope ends, also when an exception leaves it. Otherwise later
// writes past 4 KB anywhere in the test process would fail.
struct FileSizeLimitReset {
    ~FileSizeLimitReset() {
        rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &none);
    }
};
#endif

// Runs each road against each of the three destinations, with a new archive and folder every time.
// Entry 0 must fail and entry 1, extracted from the same open archive, must succeed.
TEST(EntryFailures, NeverCostTheDestinationAndAreReported) {
    for (const Road& road : Roads()) {
        for (Destination d : {none, good, readOnly}) {
            SCOPED_TRACE(std::string(road.name) + ", destination " + std::to_string(d));
            Extraction r({road.entry(), Entry("after.txt", "next")});
            const std::string dest = r.Out("f.txt");
            if (d != none) r.dir.Write("out" + std::string(1, ScratchDir::Sep()) + "f.txt", "good");
            if (d == readOnly) FileServices::SetAttributes(dest, faReadOnly);
            road.prepare(r);
            {
#ifndef _WIN32
                FileSizeLimitReset reset;
#endif
                r.z.ExtractAt(0, "");
            }
            // The handlers must go before the next entry: one would abort it, the other would set
            // the size limit again with nothing left to lift it.
            r.z.OnArchiveItemProgress = nullptr;
            r.z.OnConfirmProcessItem = nullptr;
            r.z.ExtractAt(1, "");

            // Exactly one failure also shows that the second entry reported none.
            ASSERT_EQ(r.failures.size(), 1u);
            EXPECT_EQ(r.failures[0].name, "f.txt");
            EXPECT_NE(r.failures[0].message, "");
            EXPECT_NE(r.failures[0].message.find(road.message), std::string::npos)
                << r.failures[0].message;
            if (d == none) {
                // The whole listing is compared, so a temporary file left behind fails the test.
                EXPECT_EQ(r.Listing(), (std::vector<std::string>{"after.txt"}));
            } else {
                EXPECT_EQ(r.Listing(), (std::vector<std::string>{"after.txt", "f.txt"}));
                EXPECT_EQ(ScratchDir::Read(dest), "good");
                EXPECT_EQ((FileServices::GetAttributes(dest) & faReadOnly) != 0, d == readOnly);
                // Read-only is taken off again because Windows refuses to delete a file that has
                // it.
                FileServices::SetAttributes(dest, 0);
            }
            EXPECT_EQ(ScratchDir::Read(r.Out("after.txt")), "next");
        }
    }
}

// The stream road and the entry test stop a bomb at its declared size too.
TEST(EntryFailures, DecodingStopsAtTheDeclaredSize) {
    Extraction r({Deflate64Bomb("bomb", std::string(1024, 'x'), 100u << 20)});
    TMemoryStream out;
    r.z.ExtractToStream("bomb", &out);
    r.z.TestAt(0);
    ASSERT_EQ(r.failures.size(), 2u);
    // The stream may hold part of the data, but no more than the 1024 bytes declared, although the
    // packed data decodes to 104857600.
    EXPECT_LE(out.Size(), 1024);
    for (const Failure& f : r.failures)
        EXPECT_NE(f.message.find("decodes to more"), std::string::npos);
}

// A stream that takes room bytes and then fails as a full disk does.
class TFullStream : public TStream {
public:
    explicit TFullStream(int64_t room) : room_(room) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        // Takes what still fits and reports a short count. With 1000 bytes of room, a write of
        // 4096 returns 1000 and the next returns 0; errno is set only on such short writes.
        const int32_t n = int32_t(std::min<int64_t>(count, room_ - size_));
        size_ += n;
        if (n < count) errno = ENOSPC;
        return n;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        // Nothing moves: an offset from the beginning is echoed, and any other origin answers with
        // the bytes taken so far.
        return origin == soBeginning ? offset : size_;
    }

private:
    int64_t room_, size_ = 0;
};

TEST(EntryFailures, AFullDiskFailsEveryMethodWithTheSystemsReason) {
    const std::string text = Sample(50000);
    Extraction r({Entry("stored", text), Deflated("deflated", text), ShrunkEntry("shrunk", text),
                  ImplodedEntry("imploded", text)});
    for (const char* name : {"stored", "deflated", "shrunk", "imploded"}) {
        // A new stream for each entry, so every method starts with 1000 free bytes and runs out
        // well before the 50000 of the text.
        TFullStream full(1000);
        r.z.ExtractToStream(name, &full);
    }
    ASSERT_EQ(r.failures.size(), 4u);
#ifndef _WIN32
    for (const Failure& f : r.failures)
        EXPECT_NE(f.message.find(std::strerror(ENOSPC)), std::string::npos)
            << f.name << ": " << f.message;
#endif
}

// An empty answer to the password question gives up on that entry only: the archive stays open and
// the next entries are extracted.
TEST(EntryFailures, AUserAbortForOneEntryLeavesTheArchiveUsable) {
    Entry secret("secret.txt", "hidden");
    secret.password = "pw";
    Extraction r({secret, Entry("plain.txt", "open")});
    // The wrong password makes the extraction ask for another, and the handler answers with an
    // empty one.
    r.z.SetPassword("wrong");
    r.z.OnNeedPassword = [](TObject*, std::string& p) { p.clear(); };
    r.z.ExtractFiles("*.*");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].code, AbUserAbort);
    // Back to idle: the abort of one entry must not leave the archive in a busy or aborted state.
    EXPECT_EQ(r.z.Status(), asIdle);
    EXPECT_EQ(ScratchDir::Read(r.Out("plain.txt")), "open");
    EXPECT_EQ(r.Listing(), (std::vector<std::string>{"plain.txt"}));
}

// A log line that cannot be written fails its entry, so nothing is installed that the log
// does not name.
TEST(EntryFailures, TheLogIsWrittenOrTheEntryFails) {
    Extraction r({Entry("a.txt", "a"), Entry("b.txt", "b")});
    // Room for the first line only, however long the date is written.
    class TOneLine : public TStream {
    public:
        int32_t Read(void*, int32_t) override { return 0; }
        // The first write is taken whole and fills the stream; each later one returns 0 with
        // ENOSPC. So the line for a.txt is logged and the one for b.txt is refused.
        int32_t Write(const void*, int32_t count) override {
            if (full_) errno = ENOSPC;
            return full_ ? 0 : (full_ = true, count);
        }
        int64_t Seek(int64_t, TSeekOrigin) override { return 0; }

    private:
        bool full_ = false;
    };
    r.z.Archive->LogStream = std::make_unique<TOneLine>();
    r.z.Archive->Logging = true;
    r.z.ExtractFiles("*.*");
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].name, "b.txt");
#ifndef _WIN32
    EXPECT_NE(r.failures[0].message.find(std::strerror(ENOSPC)), std::string::npos)
        << r.failures[0].message;
#endif
    // The data of b.txt is sound, yet the file must be absent because its log line failed.
    EXPECT_EQ(r.Listing(), (std::vector<std::string>{"a.txt"}));
}

// The high byte of the version made by names the host and decides how the external attributes are
// read. DOS-like hosts use the low bits: 0xB1 keeps 0x01 and 0x20 and drops 0x10 and 0x80. Unix
// hosts use the mode in the upper 16 bits: 0100444 has no write bit and gives read-only, while
// 0100644 gives 0 even with the DOS read-only bit set. A mode of 0 counts as absent, not as
// unwritable.
TEST(EntryAttributes, FromTheHostThatMadeTheEntry) {
    struct Case {
        uint16_t madeBy;
        uint32_t external, expected;
    } cases[] = {
        {0x0014, 0x10 | 0x80 | 0x21, faReadOnly | faArchive},          // MS-DOS
        {0x0A14, 0xFF, faReadOnly | faHidden | faSysFile | faArchive}, // NTFS
        {0x0B14, 0x02, faHidden},                                      // VFAT
        {0x0E14, 0x04, faSysFile},                                     // VFAT
        {0x031E, 0100444u << 16, faReadOnly},                          // Unix, no write bit
        {0x031E, 0100644u << 16 | 0x01, 0},                            // Unix, writable
        {0x031E, 0, 0},                                                // Unix, no mode
        {0x1314, 0100400u << 16, faReadOnly},                          // Darwin
        {0x0714, 0xFFFFFFFF, 0},                                       // Macintosh: ignored
    };
    for (const Case& c : cases) {
        TAbZipItem item;
        item.ItemInfo->VersionMadeBy = c.madeBy;
        item.SetExternalFileAttributes(c.external);
        EXPECT_EQ(AbZipFileAttributes(item), c.expected)
            << std::hex << c.madeBy << " " << c.external;
    }
}

// A read-only file from an earlier extraction is replaced by a correct entry.
TEST(EntryAttributes, AReadOnlyEntryExtractsAgainOverItself) {
    Entry e("ro.txt", "read only");
    e.externalAttributes = 0100444u << 16;
    Extraction r({e});
    // The first pass creates the file and makes it read-only; the second finds it so and must
    // replace it and set the attribute again.
    for (int i = 0; i < 2; ++i) {
        r.z.ExtractFiles("*.*");
        // The message is streamed only when the expectation fails, so at(0) is not reached with an
        // empty list.
        EXPECT_TRUE(r.failures.empty()) << r.failures.at(0).message;
        EXPECT_EQ(ScratchDir::Read(r.Out("ro.txt")), "read only");
        EXPECT_NE(FileServices::GetAttributes(r.Out("ro.txt")) & faReadOnly, 0u);
    }
    FileServices::SetAttributes(r.Out("ro.txt"), 0);
}

} // namespace
