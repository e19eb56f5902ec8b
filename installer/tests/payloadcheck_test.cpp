// The payload's check and the disk-space decision, both before the run makes anything, and the
// exit code each stop gives.
#include "classlib/win32/shell.h"
#include "common/appsentry.h"
#include "common/registrykeys.h"
#include "installer/diskspace.h"
#include "installer/installrun.h"
#include "installer/payloadcheck.h"
#include "installer/questions.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/scratch.h"
#include "testsupport/testpaths.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

std::string StartMenuPath(const std::string& name) {
    return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
}

// A copy of a test payload in folder, with comment as its archive comment.
std::string PayloadCopy(const ScratchFolder& folder, const char* zip, const std::string& comment,
                        size_t keep = std::string::npos) {
    std::string bytes = ReadWholeFile(testpaths::TestData(zip));
    // The end record is the last 22 bytes of an archive without a comment.
    bytes[bytes.size() - 2] = char(comment.size() & 0xFF);
    bytes[bytes.size() - 1] = char(comment.size() >> 8);
    bytes = (bytes + comment).substr(0, keep);
    const std::string path = folder / (std::to_string(GetTickCount()) + zip);
    WriteWholeFile(path, bytes);
    return path;
}

TEST(PayloadCheck, EveryEntryAndTheVersion) {
    ScratchFolder scratch;
    struct Case {
        const char* zip;
        std::string comment, version;
        const char* fault; // a part of the reason; nullptr: sound
    } cases[] = {
        {"payload.zip", "", "2.26", nullptr}, // packed before the version was recorded
        {"payload.zip", "Tarnwick 2.26", "2.26", nullptr},
        {"payload.zip", "Tarnwick 2.30", "2.26", "of version 2.30, not 2.26"},
        {"payload.zip", "Tarnwick 2.26", "", "of version 2.26, not the unnamed version"},
        {"payload.zip", "made by hand", "2.26", nullptr}, // not a record of ours
        {"badentry.zip", "Tarnwick 2.26", "2.26", "bin/tarnsh.exe is damaged"},
    };
    for (const Case& c : cases) {
        const std::string copy = PayloadCopy(scratch, c.zip, c.comment);
        // Entries tested ahead on other threads: the same reports, fault and stop as one.
        std::string faultOfOne;
        std::vector<std::string> reportsOfOne;
        // -4: four threads that started testing before the check, as the install run starts
        // them before its folder rules.
        for (int threads : {1, 2, 4, -4}) {
            SCOPED_TRACE(std::string(c.zip) + " \"" + c.comment + "\" " + c.version + ", " +
                         std::to_string(threads) + " threads");
            TAbUnZipper payload;
            payload.WorkPerThread = 0; // workers even for this small payload
            int failures = 0, items = 0;
            payload.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType,
                                               TAbErrorClass, int32_t) { ++failures; };
            payload.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem*, uint8_t, bool&) {
                ++items;
            };
            payload.SetFileName(copy);
            std::optional<setup::TCheckAhead> ahead;
            if (threads < 0) ahead.emplace(payload, -threads);
            std::vector<std::string> reports;
            const std::string fault = setup::PayloadFault(
                payload, c.version,
                [&](const std::string& entry, uint8_t p) {
                    reports.push_back(entry + " " + std::to_string(p));
                },
                std::max(threads, 1));
            ahead.reset();
            if (c.fault) {
                EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
            } else {
                EXPECT_EQ(fault, "");
            }
            // The owner's handlers never see the check, and have their events back after it,
            // and its thread count.
            EXPECT_EQ(failures + items, 0);
            EXPECT_EQ(payload.ThreadCount(), 1);
            ASSERT_TRUE(payload.Archive->OnProcessItemFailure);
            ASSERT_TRUE(payload.Archive->OnArchiveItemProgress);
            if (!c.fault) {
                ASSERT_FALSE(reports.empty());
                EXPECT_EQ(reports.back(), " 100");
            }
            if (threads == 1) {
                faultOfOne = fault;
                reportsOfOne = reports;
            } else {
                EXPECT_EQ(fault, faultOfOne);
                EXPECT_EQ(reports, reportsOfOne);
            }
        }
    }
}

// Threads only for a payload with enough data for each, and only as many as measured faster
// than one.
TEST(PayloadCheck, ThreadsForThePayload) {
    const int64_t MB = 1024 * 1024;
    struct Case {
        int64_t bytes;
        unsigned processors;
        int threads;
    } cases[] = {
        {300 * 1024, 15, 1}, // the product's payload
        {60 * MB, 15, 8},    {60 * MB, 4, 4},  {60 * MB, 2, 1}, {60 * MB, 0, 1},
        {12 * MB, 15, 1},    {16 * MB, 15, 4}, {24 * MB, 6, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup::CheckThreads(c.bytes, c.processors), c.threads)
            << c.bytes << " bytes, " << c.processors << " processors";
}

TEST(DiskSpace, NeededFreeAndTheMessage) {
    TAbUnZipper payload;
    payload.SetFileName(testpaths::TestData("payload.zip"));
    // Five files of at most 460 bytes, one allocation unit each, and the record's share.
    EXPECT_EQ(setup::BytesNeeded(payload), 5 * 4096 + 64 * 1024);

    // The volume of a folder not made yet is its nearest existing parent's.
    ScratchFolder scratch;
    const int64_t free = setup::FreeBytesFor(scratch / "a\\b\\c");
    EXPECT_GT(free, 0);
    EXPECT_EQ(setup::FreeBytesFor("relative"), -1);

    EXPECT_EQ(setup::DiskFullMessage("C:\\T", 100, 100), "");
    EXPECT_EQ(setup::DiskFullMessage("C:\\T", 100, -1), ""); // the volume does not say
    EXPECT_EQ(setup::DiskFullMessage("C:\\T", 3 * 1024 * 1024 + 1, 2048),
              "There is not enough free disk space to install Tarnwick in C:\\T: it needs 3.0 "
              "MB, and 2 KB are free. Free some space on that drive, or choose a folder on "
              "another drive.");
}

// An Install click over a payload or a volume that cannot hold: the message, the page and the
// field it goes back to, its exit code, and nothing made.
class StopsBeforeAnything : public ::testing::Test {
protected:
    void SetUp() override {
        registry.Keep(tarnwick::EnvironmentKey, tarnwick::PathValue);
        registry.Clear("SOFTWARE\\Quarnel");
        registry.Clear(tarnwick::AppsEntryKey);
    }
    void TearDown() override { DeleteTree(StartMenuPath(menu)); }

    ScratchFolder scratch, target;
    RegistrySandbox registry;
    std::string menu = "Tarnwick check " + std::to_string(GetTickCount());
};

TEST_F(StopsBeforeAnything, ABadPayloadOrAFullDisk) {
    struct Case {
        const char* zip;
        std::string comment;
        size_t keep;     // bytes of the payload kept
        int64_t free;    // -1: as the volume says
        int code;        // the exit code
        const char* say; // the message's start
        std::vector<std::string> seen;
    } cases[] = {
        {"badentry.zip",
         "",
         std::string::npos,
         -1,
         setup::sePayloadBad,
         setup::kDamagedPayloadMessage,
         {"page 1", "page 0"}},
        {"payload.zip",
         "Tarnwick 9.9",
         std::string::npos,
         -1,
         setup::sePayloadBad,
         setup::kDamagedPayloadMessage,
         {"page 1", "page 0"}},
        // Cut short: the open fails, and with it everything the check would test.
        {"payload.zip",
         "",
         300,
         -1,
         setup::sePayloadBad,
         setup::kDamagedPayloadMessage,
         {"page 1", "page 0"}},
        {"payload.zip",
         "",
         std::string::npos,
         4096,
         setup::seDiskFull,
         "There is not enough free disk space",
         {"page 1", "page 0", "folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zip) + " " + c.comment + " " + std::to_string(c.keep));
        TScriptedDialogs dialogs;
        ScopedDialogs scoped(dialogs);
        dialogs.DefaultAnswer = mrYes; // create the folder
        TAbUnZipper payload;
        std::vector<std::string> seen;
        setup::TInstallRun run(payload,
                               {[&](int page) { seen.push_back("page " + std::to_string(page)); },
                                nullptr, nullptr, nullptr, [&] { seen.push_back("folder"); }},
                               nullptr);
        run.PayloadVersion = "2.26";
        if (c.free >= 0) run.FreeSpace = [&](const std::string&) { return c.free; };
        try {
            payload.SetFileName(PayloadCopy(scratch, c.zip, c.comment, c.keep));
        } catch (const std::exception&) {
        }
        EXPECT_FALSE(run.Begin(target / "inst", menu));
        EXPECT_EQ(run.ExitCode(), c.code);
        EXPECT_EQ(seen, c.seen);
        ASSERT_FALSE(dialogs.Calls.empty());
        EXPECT_EQ(dialogs.Calls.back().Text.rfind(c.say, 0), 0u) << dialogs.Calls.back().Text;
        EXPECT_FALSE(PathExists(target / "inst"));
        EXPECT_FALSE(PathExists(StartMenuPath(menu)));
    }
}

// Each way a run ends, and the code the process gives for it.
TEST_F(StopsBeforeAnything, ExitCodeOfEachEnd) {
    TScriptedDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    TAbUnZipper payload;
    setup::TInstallRun run(payload, {}, nullptr);
    payload.OnArchiveProgress = [&](TObject*, uint8_t p, bool& abort) {
        run.ArchiveProgress(p, abort);
    };
    payload.SetFileName(testpaths::TestData("payload.zip"));
    run.PayloadVersion = "2.26";
    run.OpenReadme = false;
    EXPECT_EQ(run.ExitCode(), setup::seCancelled) << "closed before any Install click";

    dialogs.Answer(mrNo); // do not create the folder
    EXPECT_FALSE(run.Begin(target / "inst", menu));
    EXPECT_EQ(run.ExitCode(), setup::seCancelled);

    EXPECT_FALSE(run.Begin("relative", menu));
    EXPECT_EQ(run.ExitCode(), setup::seRefused);

    dialogs.Answer(mrYes);
    ASSERT_TRUE(run.Begin(target / "inst", menu));
    payload.CloseArchive(); // the extraction then fails as a whole
    run.Extract();
    EXPECT_EQ(run.ExitCode(), setup::seRolledBack);
    EXPECT_FALSE(PathExists(target / "inst"));

    payload.SetBaseDirectory(""); // the rolled-back run's folder is gone
    payload.SetFileName(testpaths::TestData("payload.zip"));
    dialogs.Answer(mrYes);
    ASSERT_TRUE(run.Begin(target / "inst", menu));
    run.Extract();
    EXPECT_EQ(run.WizardState, uint32_t(setup::wsFinished));
    EXPECT_EQ(run.ExitCode(), run.Warnings() ? setup::seInstalledWithWarnings : setup::seInstalled);
}

} // namespace
