// Inflate on entries of archives made by other tools: deflate64 from 7-Zip, and entries
// encrypted by Info-ZIP zip and 7-Zip, through the passphrase of the settings.
#include "archive/codec/inflate.h"

#include "archive/codec/crc32.h"
#include "archive/codec/inflateerrors.h"
#include "archive/tests/ziptestutil.h"
#include "testsupport/testpaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one run of Inflate reports. sourcePosition is measured from the start of the entry's data,
// not of the archive, so it can be compared directly with the compressed size.
struct Outcome {
    uint32_t crc = 0;
    size_t size = 0;
    int32_t inputCount = 0;
    int64_t sourcePosition = 0;
};

// declared: the inflater is told the entry's size, and decodes in place.
Outcome InflateEntry(const std::string& path, const std::string& name, const std::string& password,
                     ziptest::Entry* entryOut = nullptr, bool declared = false) {
    std::vector<uint8_t> zip = ziptest::ReadFile(path);
    ziptest::Entry e = ziptest::Find(zip, name);
    if (entryOut) *entryOut = e;
    TMemoryStream source, dest;
    // The source holds the whole archive, not just the entry. The decoder therefore has real bytes
    // after the entry's data, and reading past its end shows in the final position.
    source.Write(zip.data(), static_cast<int32_t>(zip.size()));
    source.SetPosition(static_cast<int64_t>(e.dataOffset));
    TAbDeflateHelper h;
    // Method 9 is deflate64, which needs its own mode because some symbols mean something else
    // there.
    h.dhSetOptions(e.method == 9 ? dfc_UseDeflate64 : 0);
    h.dhSetPassphrase(password);
    // The check value lets the inflater judge the passphrase from the encryption header, before it
    // decodes anything.
    h.dhSetCheckValue(e.CheckValue());
    if (declared) h.ExpectedSize = static_cast<int64_t>(e.size);
    Outcome o;
    o.crc = Inflate(&source, &dest, &h);
    o.size = dest.Bytes().size();
    o.inputCount = h.InputCount;
    o.sourcePosition = source.Position() - static_cast<int64_t>(e.dataOffset);
    // The CRC is computed again from the bytes that arrived in dest, starting from all ones and
    // complemented at the end. It catches a returned checksum that does not describe the written
    // output.
    uint32_t c = 0xFFFFFFFF;
    AbUpdateCRCBuffer(c, dest.Bytes().data(), static_cast<int32_t>(dest.Bytes().size()));
    EXPECT_EQ(~c, o.crc);
    return o;
}

TEST(InflateFixtures, EntriesOfOtherToolsDecodeToTheirCrc) {
    struct {
        std::string path, entry, password;
    } cases[] = {
        // Matches longer than 258, distances beyond 32 KiB, runs of maximal matches.
        {testpaths::TestData("deflate64/d64.zip"), "long.bin", ""},
        {testpaths::TestData("deflate64/d64crypt.zip"), "long.bin", "Secret64"},
        {testpaths::Fixture("zip/commons-compress/lorem-ipsum-deflate64.zip"), "lorem-ipsum.txt",
         ""},
        {testpaths::TestData("crypt/deflated.zip"), "text.txt", "secret"},
        {testpaths::TestData("crypt/7zcrypt.zip"), "text.txt", "Secret7"},
        {testpaths::Fixture("zip/perl-archive-zip/crypcomp.zip"), "test", "test"},
        {testpaths::Fixture("zip/libarchive/test_read_format_zip_traditional_encryption_data.zip"),
         "foo.txt", "12345678"},
    };
    // Each entry is decoded with and without its size being declared, because the two ways must
    // give the same bytes and consume the same input.
    for (const auto& c : cases)
        for (bool declared : {false, true}) {
            ziptest::Entry e;
            Outcome o = InflateEntry(c.path, c.entry, c.password, &e, declared);
            // The comparison with the archive's own CRC is the proof of correct content, since no
            // expected text is kept here.
            EXPECT_EQ(o.crc, e.crc) << c.path << " declared " << declared;
            EXPECT_EQ(o.size, e.size) << c.path;
            // The whole entry is consumed and nothing after it, the header included.
            EXPECT_EQ(o.inputCount, static_cast<int32_t>(e.compressedSize)) << c.path;
            EXPECT_EQ(o.sourcePosition, static_cast<int64_t>(e.compressedSize)) << c.path;
        }
}

// A wrong passphrase is noticed through the check value, which another phrase could match by
// chance. Phrase and entry therefore belong together: a new phrase has to be one that fails the
// check.
TEST(InflateFixtures, WrongPassphraseFailsBeforeAnyOutputAndLeavesTheSource) {
    std::vector<uint8_t> zip = ziptest::ReadFile(testpaths::TestData("crypt/deflated.zip"));
    ziptest::Entry e = ziptest::Find(zip, "text.txt");
    TMemoryStream source, dest;
    source.Write(zip.data(), static_cast<int32_t>(zip.size()));
    source.SetPosition(static_cast<int64_t>(e.dataOffset));
    TAbDeflateHelper h;
    h.dhSetPassphrase("not the one");
    h.dhSetCheckValue(e.CheckValue());
    EXPECT_THROW(Inflate(&source, &dest, &h), EAbInflatePasswordError);
    // The position is back at the start of the entry's data although the header had to be read, so
    // a caller can try another passphrase on the same stream.
    EXPECT_EQ(source.Position(), static_cast<int64_t>(e.dataOffset));
    EXPECT_EQ(dest.Size(), 0);
}

} // namespace
