// The one-file setup: the payload and its version appended to the program file, used when no
// Tarnwick.zip is beside the program.
#include "classlib/streams.h"
#include "installer/installrun.h"
#include "installer/payloadsource.h"

#include "testsupport/scratch.h"
#include "testsupport/testpaths.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// Low byte first, as the trailer and the program header store their numbers: LE(0x20B, 2) gives
// the bytes 0B 02. Higher bytes that do not fit the count are dropped.
std::string LE(uint64_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char((value >> (8 * i)) & 0xFF);
    return s;
}

// A program stand-in with the payload appended in the one-file layout.
std::string OneFile(const std::string& zip, const std::string& version) {
    // 3002 bytes in all, the length Signed() cuts off again, so the two must change together.
    const std::string program = "MZ" + std::string(3000, '\x90');
    // Read from the end: 8 bytes of magic, 4 of version length and 8 of zip size, 20 in all, then
    // the version and the zip. The payload can thus be found without knowing the program's length.
    return program + zip + version + LE(zip.size(), 8) + LE(version.size(), 4) + "TWKPAYLD";
}

struct TOpened {
    bool opened;
    std::string version, fileName;
    int entries;
    std::vector<std::string> warnings;
    std::vector<TDialogCall> dialogs;
};

// Copies out what the checks need, since the payload, the run and the dialogs end with this
// function. The warning sink holds result by reference, so result has to outlive the run.
TOpened Open(const std::string& folder, const std::string& module) {
    TScriptedDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    TAbUnZipper payload;
    TOpened result;
    setup::TInstallRun run(payload, {},
                           [&](const std::string& w) { result.warnings.push_back(w); });
    result.opened = run.OpenPayload(folder + "\\", module);
    result.version = run.PayloadVersion;
    result.fileName = payload.FileName();
    result.entries = result.opened ? payload.Count() : 0;
    result.dialogs = dialogs.Calls;
    return result;
}

// The one-file setup signed: a program header whose certificate table follows the trailer.
std::string Signed(const std::string& zip, const std::string& version) {
    std::string header(512, '\0');
    header.replace(0, 2, "MZ");
    header.replace(0x3C, 4, LE(0x40, 4));
    header.replace(0x40, 4, std::string("PE\0\0", 4));
    header.replace(0x40 + 24, 2, LE(0x20B, 2)); // PE32+
    const std::string unsigned_ = header + OneFile(zip, version).substr(3002);
    const std::string table(64, 'S');
    // The optional header starts 24 bytes after the PE signature, its data directories 112 bytes
    // further on, and entry 4, the certificate table, 32 bytes after that: 64 + 24 + 112 + 32 =
    // 232. This entry holds a file offset, then a size.
    header.replace(0x40 + 24 + 112 + 4 * 8, 8, LE(unsigned_.size(), 4) + LE(table.size(), 4));
    // unsigned_ was joined before the entry was filled in, so the patched header replaces its
    // first 512 bytes.
    return header + unsigned_.substr(header.size()) + table;
}

TEST(AppendedPayload, OpensWhenNothingIsBesideTheProgram) {
    ScratchFolder folder;
    const std::string zip = ReadWholeFile(testpaths::TestData("payload.zip"));
    WriteWholeFile(folder / "signed.exe", Signed(zip, std::string("2.26\0\0", 6)));
    // The file ends in 64 bytes of certificate table, so the trailer has to be looked for in front
    // of it. The two nulls that pad the version must not reach Version.
    const std::optional<setup::TAppendedPayload> signed_ =
        setup::FindAppendedPayload(folder / "signed.exe");
    ASSERT_TRUE(signed_);
    EXPECT_EQ(signed_->Version, "2.26");
    WriteWholeFile(folder / "setup.exe", OneFile(zip, "2.26"));

    const TOpened opened = Open(folder.Path(), folder / "setup.exe");
    EXPECT_TRUE(opened.opened);
    EXPECT_EQ(opened.version, "2.26");
    EXPECT_EQ(opened.fileName, folder / "setup.exe");
    EXPECT_EQ(opened.entries, 6);
    EXPECT_TRUE(opened.warnings.empty());
    EXPECT_TRUE(opened.dialogs.empty());

    // Entries read through the program in front, with their CRC checked.
    TAbUnZipper payload;
    payload.SetFileName(folder / "setup.exe");
    TMemoryStream conf;
    payload.ExtractToStream("etc/fonts/fonts.conf", &conf);
    EXPECT_EQ(std::string(conf.Bytes().begin(), conf.Bytes().end()).substr(0, 12), "<fontconfig>");
}

TEST(AppendedPayload, ThePayloadBesideTheProgramWins) {
    ScratchFolder folder;
    const std::string zip = ReadWholeFile(testpaths::TestData("payload.zip"));
    WriteWholeFile(folder / "setup.exe", OneFile(zip, "2.26"));
    WriteWholeFile(folder / "Tarnwick.zip", zip);
    WriteWholeFile(folder / "Tarnwick.ini", "[Tarnwick]\r\nVersion=2.30\r\n");

    // 2.30 stands only in the ini and 2.26 only in the trailer, so the version shows which source
    // was used.
    const TOpened opened = Open(folder.Path(), folder / "setup.exe");
    EXPECT_TRUE(opened.opened);
    EXPECT_EQ(opened.version, "2.30");
    EXPECT_EQ(opened.fileName, folder / "Tarnwick.zip");
}

// A trailer that does not fit the file is no payload: the program reports the missing zip as
// it does without one.
TEST(AppendedPayload, AProgramWithoutAValidTrailerHasNone) {
    ScratchFolder folder;
    const std::string zip = ReadWholeFile(testpaths::TestData("payload.zip"));
    const std::string good = OneFile(zip, "2.26");
    std::string tooLong = good;
    // The zip size is the first field of the 20-byte trailer. With the whole file's length in it,
    // the zip would have to start before the file does.
    tooLong.replace(tooLong.size() - 20, 8, LE(good.size(), 8));
    std::string longVersion = OneFile(zip, std::string(300, '9'));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no trailer", "MZ" + std::string(100, '\x90') + zip},
        {"wrong magic", good.substr(0, good.size() - 1) + "X"},
        {"zip size past the start", tooLong},
        {"version too long", longVersion},
        {"only a trailer", good.substr(good.size() - 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(folder / "setup.exe", c.bytes);
        EXPECT_FALSE(setup::FindAppendedPayload(folder / "setup.exe"));
        const TOpened opened = Open(folder.Path(), folder / "setup.exe");
        EXPECT_FALSE(opened.opened);
        ASSERT_EQ(opened.dialogs.size(), 1u);
        EXPECT_EQ(opened.dialogs[0].Text, "Installer could not locate the Tarnwick zip file");
    }
    EXPECT_FALSE(setup::FindAppendedPayload(folder / "missing.exe"));
}

} // namespace
