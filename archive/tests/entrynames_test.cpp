// Entry names and comments decoded by the one rule: Unicode extra field with a matching CRC,
// the UTF-8 flag, valid UTF-8, then the reader's code page.
#include "archive/tests/extraction.h"
#include "archive/zip/entrynames.h"

#include <gtest/gtest.h>

using namespace zipbuilder;

namespace {

// A Unicode Path or Comment extra field for the header bytes it was written for.
std::string UnicodeField(uint16_t id, const std::string& forBytes, const std::string& utf8) {
    std::string f;
    Put16(f, id);
    // The size counts what follows it: one version byte, four CRC bytes and the text. The five
    // bytes of "Über" in UTF-8 give 10.
    Put16(f, uint32_t(5 + utf8.size()));
    f += '\x01';
    // The CRC ties the field to the header bytes it was made for. A field made for "old" but
    // attached to another name is well formed and still has to be ignored, which leaves the name
    // to the later rules.
    Put32(f, Crc(forBytes));
    return f + utf8;
}

} // namespace

// Each row gives its code page explicitly, so no expected name depends on the host's own. The
// record is compared as well because rows can agree on the name and differ in the rule that
// produced it, as the flag 11 row and the one without the flag do.
TEST(EntryNames, OneRuleOnEveryHost) {
    const std::string ue = "\xC3\xBC";                  // ü
    const std::string cyr = "\xD0\x9F\xD1\x80\xD0\xB8"; // При
    struct Case {
        const char* what;
        std::string stored, extra;
        uint16_t flags;
        int codePage;
        std::string name;
        TAbNameRecord record;
    } cases[] = {
        {"ascii", "plain.txt", "", 0, 437, "plain.txt", nrCodePage},
        {"cp437",
         "\x81"
         "ber",
         "", 0, 437, ue + "ber", nrCodePage},
        {"flag 11", ue + "ber", "", 0x0800, 437, ue + "ber", nrUtf8Flag},
        {"utf-8 without the flag", ue + "ber", "", 0, 437, ue + "ber", nrUtf8},
        {"0x7075 matching",
         "\x81"
         "ber",
         UnicodeField(0x7075,
                      "\x81"
                      "ber",
                      "\xC3\x9C"
                      "ber"),
         0, 437,
         "\xC3\x9C"
         "ber",
         nrUnicodeField},
        {"0x7075 for other bytes",
         "\x81"
         "ber",
         UnicodeField(0x7075, "old",
                      "\xC3\x9C"
                      "ber"),
         0, 437, ue + "ber", nrCodePage},
        {"cp866 named", "\x8F\xE0\xA8", "", 0, 866, cyr, nrCodePage},
        {"cp1252 named",
         "\xFC"
         "ber",
         "", 0, 1252, ue + "ber", nrCodePage},
        {"cp850 named",
         "\x81"
         "ber",
         "", 0, 850, ue + "ber", nrCodePage},
        {"flag 11 on bytes that are not utf-8",
         "\x81"
         "ber",
         "", 0x0800, 437, ue + "ber", nrCodePage},
        {"utf-8 named, bytes not utf-8",
         "\x81"
         "ber",
         "", 0, 65001, ue + "ber", nrCodePage},
        {"a nul ends the name", std::string("cut\0tail", 8), "", 0, 437, "cut", nrCodePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAbNameRecord record;
        EXPECT_EQ(
            AbDecodeEntryText(c.stored, c.extra, Ab_UnicodePathField, c.flags, c.codePage, record),
            c.name);
        // The decoding call above fills record, so this check has to follow it.
        EXPECT_EQ(record, c.record);
    }
}

TEST(EntryNames, ArchiveNamesCommentsAndTheReadersCodePage) {
    Entry legacy("\x8F\xE0\xA8.txt", "1"); // "При" in code page 866
    Entry unicode("\x81.txt", "2");
    // Both fields go into the same extra data, one after the other, so the reader has to find each
    // by its id. The comment field is made for empty bytes, as this entry is given no comment of
    // its own.
    unicode.centralExtra = UnicodeField(0x7075, "\x81.txt", "\xE2\x82\xAC.txt") +
                           UnicodeField(0x6375, "", "\xE2\x82\xAC");
    Extraction x({legacy, unicode});
    // The stored bytes 8F, E0 and A8 stand for Å, α and ¿ in code page 437, and the expectation is
    // their UTF-8 form.
    EXPECT_EQ(x.z.Items(0)->GetFileName(), "\xC3\x85\xCE\xB1\xC2\xBF.txt"); // as 437
    EXPECT_EQ(x.z.Items(1)->GetFileName(), "\xE2\x82\xAC.txt");
    EXPECT_EQ(x.z.Items(1)->NameRecord(), nrUnicodeField);
    EXPECT_EQ(x.z.Items(1)->Comment(), "\xE2\x82\xAC");
    x.z.ExtractFiles("*.*");
    EXPECT_TRUE(x.failures.empty());
    EXPECT_EQ(x.Read("\xE2\x82\xAC.txt"), "2");

    TAbUnZipper z866;
    z866.NameCodePage = 866;
    z866.SetFileName(x.dir / "test.zip");
    // The same three bytes read as П, р and и in 866. The code page is set before the archive is
    // opened, and that is the order tested here.
    EXPECT_EQ(z866.Items(0)->GetFileName(), "\xD0\x9F\xD1\x80\xD0\xB8.txt");
}

TEST(EntryNames, CharactersTheHostCannotNameFailTheirEntryOnly) {
    // Windows file names cannot contain the less-than sign, the question mark or a tab, while
    // POSIX systems accept all three. Hence the two sets of expectations below.
    Extraction x({{"a<b.txt", "1"}, {"why?.txt", "2"}, {"tab\there.txt", "3"}, {"fine.txt", "4"}});
    x.z.ExtractFiles("*.*");
    EXPECT_EQ(x.Read("fine.txt"), "4");
#ifdef _WIN32
    // Never written under another name: each fails, saying why.
    ASSERT_EQ(x.failures.size(), 3u);
    for (const Failure& f : x.failures)
        EXPECT_NE(f.message.find("cannot hold: " + f.name), std::string::npos) << f.message;
    // The listing covers everything below out/, so this also shows that the failed entries left no
    // temporary file behind.
    EXPECT_EQ(x.Listing(), std::vector<std::string>{"fine.txt"});
#else
    EXPECT_TRUE(x.failures.empty());
    EXPECT_EQ(x.Read("why?.txt"), "2");
#endif
}
