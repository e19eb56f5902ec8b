#include "tools/tarnzip/commands.h"

#include "tools/tarnzip/console.h"
#include "tools/tarnzip/progress.h"
#include "tools/tarnzip/stdoutstream.h"
#include "tools/tarnzip/textio.h"

#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/unzipper.h"

#include "classlib/fileservices.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Full path for the archive: the span stream wants one.
std::string FullName(const std::string& name) {
    return FileServices::ExpandFileName(name);
}

std::string MethodName(const TAbZipItem& item) {
    const unsigned method = item.ItemInfo->CompressionMethodField;
    const std::string name = AbMethodName(method);
    return name.empty() ? "Method " + std::to_string(method) : name;
}

std::string DosDateTime(uint16_t date, uint16_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980u + (date >> 9),
                  (date >> 5) & 15u, date & 31u, time >> 11, (time >> 5) & 63u);
    return text;
}

// The exact time in UTC when an extra field holds one, else the DOS field's local time.
std::string EntryTime(const TAbZipItem& item) {
    int64_t seconds;
    uint32_t nanoseconds;
    if (!item.ExactModTime(seconds, nanoseconds))
        return DosDateTime(item.GetLastModFileDate(), item.GetLastModFileTime());
    // Days since 1970 to a civil date, valid for any year.
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) rest += 86400, days--;
    const int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lldZ", (long long)y,
                  (long long)m, (long long)d, (long long)(rest / 3600), (long long)(rest / 60 % 60),
                  (long long)(rest % 60));
    return text;
}

// The failures of a run and the meter that must give way to other output.
struct RunState {
    int failures = 0;
    std::string message; // the last failure's
    ProgressMeter* meter = nullptr;
    void Hide() {
        if (meter) meter->Hide();
    }
};

// The unzipper with the settings the command line gives.
std::unique_ptr<TAbUnZipper> OpenArchive(const Options& options, RunState& run) {
    auto unzipper = std::make_unique<TAbUnZipper>();
    TAbUnZipper* z = unzipper.get();
    if (options.havePassword) z->SetPassword(options.password);
    z->NameCodePage = options.codePage;
    z->OnNeedPassword = [&options, &run](TObject*, std::string& password) {
        if (!options.havePassword && StdinIsTerminal()) {
            run.Hide();
            password = ReadPasswordNoEcho("Password: ");
            return;
        }
        // Nobody to ask: the entry is to fail with a wrong password, not end the whole run
        // as an empty answer (a cancel) would. The password held is tried again until the
        // retries are used up; without one, a placeholder stands in.
        if (password.empty()) password = std::string(1, '\x7F');
    };
    // A set on removable disks asks for each disk: on the terminal, where there is one.
    z->VolumePrompt = [&run](const std::string& text, const std::string& caption) {
        run.Hide();
        return StdinIsTerminal() && AskToGoOn(caption + ": " + text);
    };
    z->OnProcessItemFailure = [z, &run](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                        int32_t) {
        run.failures++;
        run.message = z->Archive ? z->Archive->LastFailureMessage : std::string();
        if (run.message.empty()) run.message = "failed";
    };
    try {
        z->SetFileName(FullName(options.archive));
    } catch (const EAbUnhandledType&) {
        // A zip archive under another extension (.zipx, a stub without .exe): the reader
        // decides by its content.
        z->ForceType = true;
        z->ForcedType = atZip;
        z->SetFileName(FullName(options.archive));
    }
    return unzipper;
}

std::string Joined(const std::vector<std::string>& masks) {
    std::string joined;
    for (const std::string& m : masks) joined += (joined.empty() ? "" : ";") + m;
    return joined;
}

// The entries the masks select and the exclusions leave.
std::vector<int> SelectedEntries(const TAbUnZipper& z, const Options& options) {
    const std::string include = options.masks.empty() ? "*.*" : Joined(options.masks);
    const std::string exclude = Joined(options.excludes);
    std::vector<int> selected;
    for (int i = 0; i < z.Count(); i++) {
        const TAbZipItem* item = z.Items(i);
        if (item->MatchesStoredNameEx(include) &&
            (exclude.empty() || !item->MatchesStoredNameEx(exclude)))
            selected.push_back(i);
    }
    return selected;
}

// What workers do ahead of the steps: nothing (the data go to standard output in turn), test,
// or extract.
enum class Ahead { none, test, extract };

// Runs step(i) on each selected entry with progress on the terminal; report(i, ok) tells of
// each entry once it is done.

template <typename Step, typename Report>
int EachEntry(TAbUnZipper& z, const Options& options, RunState& run, Ahead ahead, Step step,
              Report report) {
    const std::vector<int> selected = SelectedEntries(z, options);
    uint64_t totalBytes = 0;
    for (int i : selected) totalBytes += z.Items(i)->GetUncompressedSize();
    ProgressMeter meter(!options.quiet && StderrIsTerminal(), totalBytes, int(selected.size()));
    run.meter = &meter;
    uint64_t doneBytes = 0;
    int doneEntries = 0;
    z.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem* item, uint8_t percent, bool&) {
        meter.Update(doneBytes + uint64_t(item->GetUncompressedSize()) * percent / 100,
                     doneEntries);
    };
    // Workers, where the command has asked for them, decode ahead in this order.
    if (ahead != Ahead::none) {
        z.SetThreadCount(options.threads > 0 ? options.threads : AbProcessorCount());
        if (ahead == Ahead::test)
            z.BeginTestAhead(selected);
        else
            z.BeginExtractAhead(selected);
    }
    for (int i : selected) {
        const int before = run.failures;
        step(i);
        doneBytes += z.Items(i)->GetUncompressedSize();
        doneEntries++;
        const bool ok = run.failures == before;
        if (!ok || (!options.quiet && options.verbose)) {
            meter.Hide();
            report(i, ok);
        }
        meter.Update(doneBytes, doneEntries);
    }
    z.EndExtractAhead();
    meter.Hide();
    z.OnArchiveItemProgress = nullptr;
    run.meter = nullptr;
    return run.failures ? exitEntryFailed : exitOk;
}

template <typename Body> int Guarded(const Options& options, Body body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fflush(stdout);
        Printf(stderr, "tarnzip: %s: %s\n", options.archive.c_str(), e.what());
        return exitArchiveFailed;
    }
}

} // namespace

int ListArchive(const Options& options) {
    return Guarded(options, [&] {
        RunState run;
        auto z = OpenArchive(options, run);
        Printf(stdout, "%-18s %12s %12s %-8s %-3s %-20s %-9s %s\n", "Method", "Size", "Packed",
               "CRC-32", "Enc", "Date-time", "Name-from", "Name");
        uint64_t size = 0, packed = 0;
        for (int i = 0; i < z->Count(); i++) {
            TAbZipItem& item = *z->Items(i);
            size += uint64_t(item.GetUncompressedSize());
            packed += uint64_t(item.GetCompressedSize());
            Printf(stdout, "%-18s %12llu %12llu %08x %-3s %-20s %-9s %s\n",
                   MethodName(item).c_str(), (unsigned long long)item.GetUncompressedSize(),
                   (unsigned long long)item.GetCompressedSize(), item.GetCRC32(),
                   item.GetIsEncrypted() ? "yes" : "no", EntryTime(item).c_str(),
                   AbNameRecordText(item.NameRecord(), item.NameCodePage).c_str(),
                   item.GetFileName().c_str());
        }
        Printf(stdout, "%-18s %12llu %12llu %d entries\n", "Total", (unsigned long long)size,
               (unsigned long long)packed, z->Count());
        return exitOk;
    });
}

int TestArchive(const Options& options) {
    return Guarded(options, [&] {
        RunState run;
        auto z = OpenArchive(options, run);
        // Each entry's line, unless quiet: "OK" on standard output, failures on standard error.
        Options shown = options;
        shown.verbose = true;
        return EachEntry(
            *z, shown, run, Ahead::test, [&](int i) { z->TestAt(i); },
            [&](int i, bool ok) {
                const std::string name = z->Items(i)->GetFileName();
                if (ok) return Printf(stdout, "OK      %s\n", name.c_str());
                std::fflush(stdout);
                Printf(stderr, "FAILED  %s: %s\n", name.c_str(), run.message.c_str());
            });
    });
}

int ExtractArchive(const Options& options) {
    return Guarded(options, [&] {
        RunState run;
        auto z = OpenArchive(options, run);
        // With -c standard output holds the data alone: names go to standard error.
        std::FILE* names = options.toStdout ? stderr : stdout;
        auto report = [&](int i, bool ok) {
            const std::string name = z->Items(i)->GetFileName();
            if (ok) return Printf(names, "%s\n", name.c_str());
            if (!options.toStdout) std::fflush(stdout);
            Printf(stderr, "%s: %s\n", name.c_str(), run.message.c_str());
        };
        if (options.toStdout) {
            SetStdoutBinary();
            TStdoutStream out;
            const int status = EachEntry(
                *z, options, run, Ahead::none,
                [&](int i) {
                    z->ExtractToStream(z->Items(i)->GetFileName(), &out);
                    std::fflush(stdout);
                },
                report);
            return status;
        }
        z->SetExtractOptions({eoCreateDirs, eoRestorePath});
        std::string base =
            options.directory.empty() ? FileServices::CurrentFolder() : FullName(options.directory);
        if (!FileServices::DirectoryExists(base)) FileServices::CreateFolder(base);
        z->SetBaseDirectory(base);
        if (options.neverOverwrite)
            z->OnConfirmOverwrite = [](std::string&, bool& confirm) { confirm = false; };
        return EachEntry(
            *z, options, run, Ahead::extract, [&](int i) { z->ExtractAt(i, std::string()); },
            report);
    });
}
