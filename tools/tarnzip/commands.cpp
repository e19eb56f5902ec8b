#include "tools/tarnzip/commands.h"

#include "tools/tarnzip/console.h"

#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/unzipper.h"

#include "classlib/fileservices.h"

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

// One failure per entry, printed as it is reported.
struct FailureReport {
    int count = 0;
    std::string current;
    bool toStderr = true;
};

// The unzipper with the settings the command line gives.
std::unique_ptr<TAbUnZipper> OpenArchive(const Options& options, FailureReport& failures) {
    auto unzipper = std::make_unique<TAbUnZipper>();
    TAbUnZipper* z = unzipper.get();
    if (options.havePassword) z->SetPassword(options.password);
    z->NameCodePage = options.codePage;
    z->OnNeedPassword = [&options](TObject*, std::string& password) {
        if (!options.havePassword && StdinIsTerminal()) {
            password = ReadPasswordNoEcho("Password: ");
            return;
        }
        // Nobody to ask: the entry is to fail with a wrong password, not end the whole run
        // as an empty answer (a cancel) would. The password held is tried again until the
        // retries are used up; without one, a placeholder stands in.
        if (password.empty()) password = std::string(1, '\x7F');
    };
    // A set on removable disks asks for each disk: on the terminal, where there is one.
    z->VolumePrompt = [](const std::string& text, const std::string& caption) {
        return StdinIsTerminal() && AskToGoOn(caption + ": " + text);
    };
    z->OnProcessItemFailure = [z, &failures](TObject*, TAbArchiveItem* item, TAbProcessType,
                                             TAbErrorClass, int32_t) {
        // The test command prints its own line; extraction reports on standard error.
        failures.count++;
        failures.current = z->Archive ? z->Archive->LastFailureMessage : std::string();
        if (failures.current.empty()) failures.current = "failed";
        if (failures.toStderr)
            std::fprintf(stderr, "%s: %s\n", item->GetFileName().c_str(), failures.current.c_str());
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

template <typename Body> int Guarded(const Options& options, Body body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnzip: %s: %s\n", options.archive.c_str(), e.what());
        return exitArchiveFailed;
    }
}

} // namespace

int ListArchive(const Options& options) {
    return Guarded(options, [&] {
        FailureReport failures;
        auto z = OpenArchive(options, failures);
        std::printf("%-18s %12s %12s %-8s %-3s %-20s %-9s %s\n", "Method", "Size", "Packed",
                    "CRC-32", "Enc", "Date-time", "Name-from", "Name");
        uint64_t size = 0, packed = 0;
        for (int i = 0; i < z->Count(); i++) {
            TAbZipItem& item = *z->Items(i);
            size += uint64_t(item.GetUncompressedSize());
            packed += uint64_t(item.GetCompressedSize());
            std::printf("%-18s %12llu %12llu %08x %-3s %-20s %-9s %s\n", MethodName(item).c_str(),
                        (unsigned long long)item.GetUncompressedSize(),
                        (unsigned long long)item.GetCompressedSize(), item.GetCRC32(),
                        item.GetIsEncrypted() ? "yes" : "no", EntryTime(item).c_str(),
                        AbNameRecordText(item.NameRecord(), item.NameCodePage).c_str(),
                        item.GetFileName().c_str());
        }
        std::printf("%-18s %12llu %12llu %d entries\n", "Total", (unsigned long long)size,
                    (unsigned long long)packed, z->Count());
        return exitOk;
    });
}

int TestArchive(const Options& options) {
    return Guarded(options, [&] {
        FailureReport failures;
        failures.toStderr = false;
        auto z = OpenArchive(options, failures);
        ProgressBar bar;
        for (int i = 0; i < z->Count(); i++) {
            int before = failures.count;
            z->TestAt(i);
            if (failures.count == before) {
                std::printf("OK      %s\n", z->Items(i)->GetFileName().c_str());
            } else {
                std::fflush(stdout);
                std::fprintf(stderr, "FAILED  %s: %s\n", z->Items(i)->GetFileName().c_str(),
                             failures.current.c_str());
            }
            bar.Update(AbPercentage(i + 1, z->Count()));
        }
        bar.Finish();
        return failures.count ? exitEntryFailed : exitOk;
    });
}

int ExtractArchive(const Options& options) {
    return Guarded(options, [&] {
        FailureReport failures;
        auto z = OpenArchive(options, failures);
        z->SetExtractOptions({eoCreateDirs, eoRestorePath});
        std::string base =
            options.directory.empty() ? FileServices::CurrentFolder() : FullName(options.directory);
        if (!FileServices::DirectoryExists(base)) FileServices::CreateFolder(base);
        z->SetBaseDirectory(base);
        if (options.neverOverwrite)
            z->OnConfirmOverwrite = [](std::string&, bool& confirm) { confirm = false; };
        ProgressBar bar;
        z->OnArchiveProgress = [&bar](TObject*, uint8_t percent, bool&) { bar.Update(percent); };
        std::string masks;
        for (const std::string& m : options.masks) masks += (masks.empty() ? "" : ";") + m;
        z->ExtractFiles(masks.empty() ? "*.*" : masks);
        bar.Finish();
        return failures.count ? exitEntryFailed : exitOk;
    });
}
