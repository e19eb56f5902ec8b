// Extraction with worker threads gives what one thread gives: the same events and answers in
// the same order, the same log, the same files with their bytes, times and modes, the same
// failures; an abort ends the workers and leaves no temporary file. A test run with workers
// gives the same events and failures as one thread.
#include "archive/tests/zipbuilder.h"
#include "archive/unzipper.h"
#include "testsupport/testpaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

using namespace zipbuilder;
namespace fs = std::filesystem;

namespace {

// Extracts or tests an archive once on one thread and again on several, and expects both runs to
// look the same to the caller. Extract does the work for nearly all the tests: it runs TAbUnZipper
// in a fresh folder, answers its callbacks from an Answers and records what it sees in a Seen.
// ExpectSame then compares two such records, with folder names, log times and fresh file times
// made neutral so that only real differences show. Twelve builds the archive most tests share,
// with names, times and one mode that depend on the entry's index. The last test stands apart and
// checks AbProcessorCount while the process is confined to one processor.
constexpr int manyThreads = 4;

// Everything a caller can see of one extraction.
struct Seen {
    // In the order the callbacks came; comparing the lists therefore also compares the order.
    std::vector<std::string> events;
    std::vector<std::string> log;
    std::vector<std::string> tree;
    // Stays empty when the run ends without an exception.
    std::string thrown;
};

// EXPECT rather than ASSERT, so one run reports differences in all four parts; what names the case
// in each message.
void ExpectSame(const Seen& one, const Seen& many, const std::string& what) {
    EXPECT_EQ(one.events, many.events) << what;
    EXPECT_EQ(one.log, many.log) << what;
    EXPECT_EQ(one.tree, many.tree) << what;
    EXPECT_EQ(one.thrown, many.thrown) << what;
}

// Answers the events give; empty: the neutral answer.
struct Answers {
    // Extract counts reports from 1, so -1 never matches and nothing is aborted.
    int abortAfterItems = -1;  // Abort from the archive progress after this many items
    std::string abortItem;     // Abort from this entry's progress ...
    int abortAtPercent = 0;    // ... once it reaches this
    std::string refuse;        // the entry whose confirmation is refused
    // Written with the platform's separator, because it is compared with the file name the
    // overwrite question passes, not with the entry's name.
    std::string keep;          // the file (below out) the overwrite question keeps
    std::vector<int> oneByOne; // ExtractAt on these indices, planned, instead of ExtractFiles
    bool test = false;         // a test run: TestTaggedItems, or TestAt on oneByOne
    // Called with the output folder once that exists and before the archive is opened, to put
    // files in the way of the extraction.
    std::function<void(const std::string& out)> prepare;
};

// The files and folders below folder: name, size, time, mode and a digest of the bytes. A
// file whose entry holds no time that can be set keeps the time it was written: "now".
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> lines;
    const fs::path root = FsPath(folder);
    const fs::file_time_type now = fs::file_time_type::clock::now();
    auto time = [&](const fs::path& p) {
        const fs::file_time_type t = fs::last_write_time(p);
        // The two runs write at different moments, so a raw write time would differ between them.
        // Anything within an hour of now becomes the same word, while a time restored from an
        // entry is kept exactly.
        if (t > now - std::chrono::hours(1) && t < now + std::chrono::hours(1))
            return std::string("now");
        return std::to_string(t.time_since_epoch().count());
    };
    // Folders get only their name and mode: a folder's own time changes as files are added to it
    // and would depend on the run.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        std::string line = fs::relative(e.path(), root).u8string();
        line += " " + std::to_string(unsigned(fs::status(e.path()).permissions()));
        if (e.is_regular_file()) {
            const std::string bytes = ScratchDir::Read(e.path().u8string());
            // A digest keeps a failure message short where the bytes could be tens of kilobytes.
            // std::hash needs to agree only within one execution, which is all that is compared
            // here.
            line += " " + std::to_string(bytes.size()) + " " + time(e.path()) + " " +
                    std::to_string(std::hash<std::string>()(bytes));
        }
        lines.push_back(line);
    }
    // Directory iteration has no specified order, so the lines must be sorted before two trees can
    // be compared.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Performs one run and returns its record. The steps are: prepare the output folder, attach the
// callbacks, open the archive, run in one of four ways chosen by answers.test and
// answers.oneByOne, close, then read the log and the tree. Exceptions do not leave the try block;
// their text is part of the result, so an archive that fails to open can be compared as well.
Seen Extract(const std::string& archive, int threads, const Answers& answers = {}) {
    ScratchDir dir;
    const std::string out = dir / "out";
    fs::create_directory(FsPath(out));
    if (answers.prepare) answers.prepare(out);
    // Texts that name a file below out name it relative to out.
    auto below = [&](std::string text) {
        // Each run has a scratch folder of its own, so without this the same message would differ
        // between runs. The search restarts at the front after each replacement and ends because
        // the replacement no longer holds the folder's name.
        for (size_t at; (at = text.find(out)) != std::string::npos;)
            text.replace(at, out.size(), "OUT");
        return text;
    };
    Seen seen;
    int items = 0;
    TAbUnZipper z;
    z.OnConfirmProcessItem = [&](TObject*, TAbArchiveItem* item, TAbProcessType, bool& confirm) {
        confirm = item->GetFileName() != answers.refuse;
        seen.events.push_back("confirm " + item->GetFileName() + (confirm ? "" : " refused"));
    };
    z.OnConfirmOverwrite = [&](std::string& name, bool& confirm) {
        // For keep = "dir1/f4.txt" the name must read "OUT/dir1/f4.txt" after below has shortened
        // it; that file alone is answered No.
        confirm = below(name) != "OUT" + std::string(1, ScratchDir::Sep()) + answers.keep;
        seen.events.push_back("overwrite " + below(name) + (confirm ? "" : " kept"));
    };
    z.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem* item, uint8_t percent, bool& abort) {
        // At or past the percentage, not equal to it: progress comes in steps and may jump over
        // the exact value.
        abort = item->GetFileName() == answers.abortItem && percent >= answers.abortAtPercent;
        seen.events.push_back("item " + item->GetFileName() + " " + std::to_string(percent) +
                              (abort ? " abort" : ""));
    };
    bool extracting = false; // opening reports archive progress too
    z.OnArchiveProgress = [&](TObject*, uint8_t percent, bool& abort) {
        // The && skips the count while the archive is being opened, so only reports of the run
        // itself are counted. With abortAfterItems = 5 the fifth report sets abort, and a sixth
        // would not.
        abort = extracting && ++items == answers.abortAfterItems;
        seen.events.push_back("archive " + std::to_string(percent) + (abort ? " abort" : ""));
    };
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem* item, TAbProcessType,
                                 TAbErrorClass errorClass, int32_t code) {
        // The message is taken inside the callback, while it still belongs to this failure and not
        // to a later one.
        seen.events.push_back("failure " + item->GetFileName() + " " +
                              std::to_string(int(errorClass)) + " " + std::to_string(code) + " " +
                              below(z.Archive->LastFailureMessage));
    };
    z.OnNeedPassword = [&](TObject*, std::string& password) {
        seen.events.push_back("password");
        // A fixed answer, so that entries asking for a password take the same course in both runs,
        // and the number of questions is compared through the events.
        password = "not this one";
    };
    try {
        // The log lies beside the output folder, not in it, so Tree does not list it.
        z.SetLogFile(dir / "log.txt");
        z.SetFileName(archive);
        z.SetBaseDirectory(out);
        z.SetExtractOptions({eoCreateDirs, eoRestorePath});
        z.SetThreadCount(threads);
        z.WorkPerThread = 0; // workers even for archives this small
        extracting = true;
        if (answers.test && answers.oneByOne.empty()) {
            z.TagItems("*.*");
            z.TestTaggedItems();
        } else if (answers.test) {
            // As the installer's payload check runs: the archive's own TestAt.
            z.BeginTestAhead(answers.oneByOne);
            for (int i : answers.oneByOne) z.Archive->TestAt(i);
            z.EndExtractAhead();
        } else if (answers.oneByOne.empty()) {
            z.ExtractFiles("*.*");
        } else {
            // Entries are announced first and then asked for one at a time, in the order of the
            // plan.
            z.BeginExtractAhead(answers.oneByOne);
            for (int i : answers.oneByOne) z.ExtractAt(i, std::string());
            z.EndExtractAhead();
        }
    } catch (const std::exception& e) {
        seen.thrown = e.what();
    }
    // Reached after an exception too, since the catch above has already taken it.
    z.CloseArchive();
    // The log's lines up to their date and time.
    std::string log = ScratchDir::Read(dir / "log.txt");
    // Only lines ended by CR LF are taken; the search goes on two characters past each line's end.
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = log.substr(at, end - at);
        // find gives npos, the largest size_t, for a missing word, so min picks the one that is
        // there: positions 12 and npos keep the first 12 characters. With neither word the whole
        // line is kept.
        seen.log.push_back(
            line.substr(0, std::min(line.find(" extracted "), line.find(" logging "))));
    }
    seen.tree = Tree(out);
    return seen;
}

// Twelve stored entries in three folders, 60 KB each, so that each reports its progress in
// many steps.
std::string Twelve(const ScratchDir& dir, int damaged = -1) {
    std::vector<Entry> entries;
    for (int i = 0; i < 12; i++) {
        std::string text;
        while (text.size() < 60000)
            text += "entry " + std::to_string(i) + " line " +
                    std::to_string(text.size() * 7919 % 1000) + "\n";
        Entry e("dir" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", text);
        // Each entry has its own time, 32 apart, which is one minute in the MS-DOS time of zip
        // entries. A file given another entry's time would show in the tree.
        e.time = uint16_t(0x6000 + i * 32);
        // The upper 16 bits hold the Unix mode of a regular file. Entry 7 is read-only and the
        // others 0644, so the comparison of modes has a difference to find.
        e.externalAttributes = (i == 7 ? 0100444u : 0100644u) << 16;
        // The default of -1 equals no index, so nothing is damaged.
        e.badCrc = i == damaged;
        entries.push_back(e);
    }
    return dir.Write("twelve.zip", Build(entries)[0]);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(FsPath(path), std::ios::binary) << bytes;
}

// Looks for the marker "VMS" in the path part of a Tree line, which ends at the first blank.
bool HoldsTemporaryFile(const std::vector<std::string>& tree) {
    return std::any_of(tree.begin(), tree.end(), [](const std::string& line) {
        const std::string name = line.substr(0, line.find(' '));
        return name.find("VMS") != std::string::npos;
    });
}

TEST(ParallelExtract, EveryFixtureArchiveAsWithOneThread) {
    int archives = 0, files = 0;
    for (const fs::directory_entry& e :
         fs::recursive_directory_iterator(FsPath(testpaths::Fixture("zip")))) {
        const std::string ext = e.path().extension().u8string();
        if (!e.is_regular_file() ||
            (ext != ".zip" && ext != ".ZIP" && ext != ".zipx" && ext != ".jar"))
            continue;
        const std::string archive = e.path().u8string();
        // The single-threaded run is the reference: no expected output is stored for the fixtures,
        // only agreement is checked.
        const Seen one = Extract(archive, 1);
        ExpectSame(one, Extract(archive, manyThreads), archive);
        Answers test;
        test.test = true;
        ExpectSame(Extract(archive, 1, test), Extract(archive, manyThreads, test),
                   "test run of " + archive);
        archives++;
        // Counts tree lines, so folders are included.
        files += int(one.tree.size());
        EXPECT_FALSE(HoldsTemporaryFile(one.tree)) << archive;
    }
    // Lower bounds, so that a missing or nearly empty fixture folder fails instead of passing with
    // nothing compared.
    EXPECT_GT(archives, 100);
    EXPECT_GT(files, 300);
}

TEST(ParallelExtract, AbortFromTheArchiveProgressEndsTheWorkers) {
    ScratchDir dir;
    const std::string archive = Twelve(dir);
    Answers answers;
    answers.abortAfterItems = 5;
    const Seen one = Extract(archive, 1, answers), many = Extract(archive, manyThreads, answers);
    ExpectSame(one, many, "abort after five");
    EXPECT_EQ(one.thrown, "Process aborted by user");
    EXPECT_FALSE(HoldsTemporaryFile(many.tree));
    // Entries 0 to 4 were reported before the abort, so their five files stay. Work the other
    // threads had begun on later entries must not appear; folder lines have no ".txt" and are not
    // counted.
    EXPECT_EQ(std::count_if(many.tree.begin(), many.tree.end(),
                            [](const std::string& l) { return l.find(".txt") != l.npos; }),
              5);
}

TEST(ParallelExtract, AnswersInTheMiddleAsWithOneThread) {
    ScratchDir dir;
    const std::string archive = Twelve(dir);
    const std::string kept = "dir1" + std::string(1, ScratchDir::Sep()) + "f4.txt";
    struct Case {
        const char* what;
        Answers answers;
    };
    // The checks after the loop use cases 0 and 1 by index, so new cases belong at the end.
    std::vector<Case> cases(5);
    cases[0].what = "Abort from one entry's progress";
    // Twelve puts entry i in folder i % 3, so f5 is in dir2 and f3, refused below, in dir0.
    cases[0].answers.abortItem = "dir2/f5.txt";
    cases[0].answers.abortAtPercent = 40;
    cases[1].what = "overwrite question answered No";
    cases[1].answers.keep = kept;
    cases[1].answers.prepare = [&](const std::string& out) {
        // The folder must exist first, because WriteFile does not create it.
        fs::create_directory(FsPath(out + ScratchDir::Sep() + "dir1"));
        WriteFile(out + ScratchDir::Sep() + kept, "kept");
    };
    cases[2].what = "confirmation refused";
    cases[2].answers.refuse = "dir0/f3.txt";
    cases[3].what = "planned one by one, some left out";
    cases[3].answers.oneByOne = {0, 1, 4, 5, 6, 9, 11};
    cases[4].what = "planned one by one, one refused";
    // Index 3 is dir0/f3.txt, so the refusal falls on an entry that was already planned, between
    // others that go on.
    cases[4].answers.oneByOne = {2, 3, 4, 5};
    cases[4].answers.refuse = "dir0/f3.txt";
    for (const Case& c : cases) {
        const Seen one = Extract(archive, 1, c.answers);
        ExpectSame(one, Extract(archive, manyThreads, c.answers), c.what);
        EXPECT_FALSE(HoldsTemporaryFile(one.tree)) << c.what;
    }
    // The cases did what they say.
    const Seen aborted = Extract(archive, manyThreads, cases[0].answers);
    // An abort from an entry's own progress is reported as a failure of that entry; rfind with
    // position 0 tests only the start of the text.
    EXPECT_NE(std::find_if(aborted.events.begin(), aborted.events.end(),
                           [](const std::string& e) {
                               return e.rfind("failure dir2/f5.txt", 0) == 0 &&
                                      e.find("Process aborted by user") != e.npos;
                           }),
              aborted.events.end());
    const Seen keptOne = Extract(archive, manyThreads, cases[1].answers);
    // The blank after the name ends the path in a Tree line, so only this exact file matches.
    EXPECT_EQ(std::count_if(keptOne.tree.begin(), keptOne.tree.end(),
                            [&](const std::string& l) { return l.rfind(kept + " ", 0) == 0; }),
              1);
}

TEST(ParallelExtract, DamagedEntryBetweenGoodOnesAsWithOneThread) {
    ScratchDir dir;
    const std::string archive = Twelve(dir, 6);
    Answers answers;
    const std::string damaged = "dir0" + std::string(1, ScratchDir::Sep()) + "f6.txt";
    // A file already stands where the damaged entry would go, so the overwrite question and the
    // failure meet on the same name.
    answers.prepare = [&](const std::string& out) {
        fs::create_directory(FsPath(out + ScratchDir::Sep() + "dir0"));
        WriteFile(out + ScratchDir::Sep() + damaged, "intact");
    };
    const Seen one = Extract(archive, 1, answers), many = Extract(archive, manyThreads, answers);
    ExpectSame(one, many, "bad CRC");
    EXPECT_NE(
        std::find_if(many.events.begin(), many.events.end(),
                     [](const std::string& e) { return e.rfind("failure dir0/f6.txt", 0) == 0; }),
        many.events.end());
    // Three folders and twelve files: f6.txt still counts, as a file of that name was there before
    // the run.
    EXPECT_EQ(many.tree.size(), 3u + 12u);
}

TEST(ParallelExtract, TestRunsAsWithOneThread) {
    ScratchDir dir;
    const std::string good = Twelve(dir), damaged = Twelve(dir, 6);
    struct Case {
        const char* what;
        std::string archive;
        Answers answers;
    };
    std::vector<Case> cases(5);
    for (Case& c : cases) {
        c.archive = good;
        c.answers.test = true;
    }
    cases[0].what = "every entry";
    cases[1].what = "damaged entry between good ones";
    cases[1].archive = damaged;
    cases[2].what = "Abort from one entry's progress";
    cases[2].answers.abortItem = "dir2/f5.txt";
    cases[2].answers.abortAtPercent = 40;
    cases[3].what = "Abort from the archive progress";
    cases[3].answers.abortAfterItems = 5;
    cases[4].what = "planned one by one, some left out, a damaged one among them";
    cases[4].archive = damaged;
    cases[4].answers.oneByOne = {0, 1, 4, 6, 9, 11};
    for (const Case& c : cases) {
        const Seen one = Extract(c.archive, 1, c.answers);
        ExpectSame(one, Extract(c.archive, manyThreads, c.answers), c.what);
        // A test run writes nothing below the output folder, not even the entries' folders.
        EXPECT_EQ(one.tree.size(), 0u) << c.what;
    }
    // The cases did what they say.
    const Seen failed = Extract(damaged, manyThreads, cases[1].answers);
    EXPECT_EQ(std::count_if(failed.events.begin(), failed.events.end(),
                            [](const std::string& e) { return e.rfind("failure ", 0) == 0; }),
              1);
    EXPECT_EQ(Extract(good, manyThreads, cases[3].answers).thrown, "Process aborted by user");
}

// Many small entries, some damaged, one refused, in a few folders, so that the workers wait
// for free places and wake again many times: extraction and a test run as with one thread,
// on two workers and on many.
TEST(ParallelExtract, ManySmallEntriesAsWithOneThread) {
    ScratchDir dir;
    std::vector<Entry> entries;
    for (int i = 0; i < 300; i++) {
        // The sizes run from 0, for entry 0, up to below 3000 bytes: entry 81 has 2997 and entry
        // 82 starts over with 34.
        Entry e("d" + std::to_string(i % 5) + "/s" + std::to_string(i) + ".txt",
                std::string(size_t(i * 37 % 3000), char('a' + i % 26)));
        e.time = uint16_t(0x6000 + i);
        // True for 11, 48, 85, 122, 159, 196, 233 and 270, eight entries in all.
        e.badCrc = i % 37 == 11;
        entries.push_back(e);
    }
    const std::string archive = dir.Write("small.zip", Build(entries)[0]);
    Answers extract, test;
    extract.refuse = "d3/s123.txt";
    test.test = true;
    // The reference runs are made once and compared with each thread count below.
    const Seen one = Extract(archive, 1, extract), oneTest = Extract(archive, 1, test);
    for (int threads : {2, manyThreads, 16}) {
        const std::string what = std::to_string(threads) + " threads";
        ExpectSame(one, Extract(archive, threads, extract), what);
        ExpectSame(oneTest, Extract(archive, threads, test), "test run, " + what);
    }
    // Five folders and 300 files, less the eight damaged entries and the refused one. Entry 123 is
    // not among the damaged (123 % 37 is 12), so nothing is subtracted twice.
    EXPECT_EQ(one.tree.size(), 5u + 300u - 8u - 1u);
    EXPECT_FALSE(HoldsTemporaryFile(one.tree));
}

} // namespace

// A process confined to one processor (taskset, a job's affinity) gets one worker by default.
TEST(ParallelExtract, ProcessorCountIsThoseTheProcessMayRunOn) {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    // Keeps only the lowest set bit: ~process + 1 is the two's complement negation, so a mask of
    // binary 1100 gives 0100.
    const DWORD_PTR one = process & (~process + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), one));
    const int confined = AbProcessorCount();
    // The full mask is put back before anything is checked, so a failed expectation cannot leave
    // later tests confined.
    SetProcessAffinityMask(GetCurrentProcess(), process);
#elif defined(__linux__)
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Picks the first processor the process already may use; processor 0 may be outside its set,
    // and asking for it alone would then fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &process)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int confined = AbProcessorCount();
    sched_setaffinity(0, sizeof process, &process);
#else
    GTEST_SKIP() << "no affinity on this system";
    // GTEST_SKIP has already returned; this only declares the name the lines below need to
    // compile.
    const int confined = 1;
#endif
    EXPECT_EQ(confined, 1);
    EXPECT_GE(AbProcessorCount(), 1);
}
