/*
 * Decrypts entries with traditional zip encryption along two roads and requires the same bytes
 * from both: a stream that decrypts as it is read, and a decoder that checks the header and then
 * decodes buffers the caller has read. Either one has to take in the 12-byte encryption header in
 * front of the data before it can decode. Fixture loads an archive into memory and leaves its
 * stream at that header, and the decryptors work on this shared stream, so its position decides
 * what they see.
 */
#include "archive/codec/zipcrypt.h"

#include "classlib/exceptions.h"

#include "archive/base/errors.h"
#include "archive/tests/ziptestutil.h"
#include "testsupport/testpaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An empty plainName leaves plain empty, for tests that compare against something else or expect a
// failure.
struct Fixture {
    std::vector<uint8_t> zip;
    ziptest::Entry entry;
    std::vector<uint8_t> plain;
    TMemoryStream stream;

    Fixture(const std::string& zipName, const std::string& entryName,
            const std::string& plainName) {
        zip = ziptest::ReadFile(testpaths::TestData("crypt/" + zipName));
        entry = ziptest::Find(zip, entryName);
        if (!plainName.empty())
            plain = ziptest::ReadFile(testpaths::TestData("crypt/" + plainName));
        stream.Write(zip.data(), static_cast<int32_t>(zip.size()));
        // Writing left the position at the end of the archive; the decryptors start reading
        // wherever the stream stands.
        stream.SetPosition(static_cast<int64_t>(entry.dataOffset));
    }
};

TEST(ZipDecryptStream, DecryptsStoredEntryMadeByZip) {
    Fixture f("stored.zip", "text.txt", "text.txt");
    ASSERT_TRUE(f.entry.flags & 8); // checked against the modification time
    TAbDfDecryptStream wrong(&f.stream, f.entry.CheckValue(), "wrong");
    EXPECT_FALSE(wrong.IsValid());
    // A refused password must put the stream back at the header, because the second decryptor
    // below starts on the same stream without a seek.
    EXPECT_EQ(f.stream.Position(), static_cast<int64_t>(f.entry.dataOffset));
    char c;
    EXPECT_THROW(wrong.Read(&c, 1), EAssertionFailed);

    TAbDfDecryptStream right(&f.stream, f.entry.CheckValue(), "secret");
    ASSERT_TRUE(right.IsValid());
    EXPECT_EQ(f.stream.Position(), static_cast<int64_t>(f.entry.dataOffset + 12));
    // Several reads give the same bytes as one.
    std::vector<uint8_t> out(f.plain.size());
    ASSERT_EQ(right.Read(out.data(), 1), 1);
    // The keys change with each byte, so they must carry over from one read to the next. The split
    // into 1, 1000 and the rest needs a text of at least 1001 bytes, or the last count would wrap.
    ASSERT_EQ(right.Read(out.data() + 1, 1000), 1000);
    right.ReadBuffer(out.data() + 1001, static_cast<int32_t>(out.size() - 1001));
    EXPECT_EQ(out, f.plain);
    EXPECT_THROW(right.Write("x", 1), EAssertionFailed);
}

TEST(ZipDecryptStream, ShortHeaderIsAReadError) {
    TMemoryStream s;
    s.Write("12345", 5);
    s.SetPosition(0);
    TAbDfDecryptStream d(&s, 0, "pw");
    // Five bytes cannot fill the 12-byte header. The failure belongs to IsValid; the constructor
    // above must not throw.
    EXPECT_THROW(d.IsValid(), EReadError);
}

TEST(ZipDecryptEngine, NeedsAPassphraseAndAVerifiedHeader) {
    TAbZipDecryptEngine e;
    uint8_t header[12] = {};
    EXPECT_THROW(e.VerifyHeader(header, "", 0), EAssertionFailed);
    // The call above threw, so no header has been verified and the engine must refuse to decode.
    EXPECT_THROW(e.Decode(1), EAssertionFailed);
}

TEST(ZDecoder, DecryptsWithCheckedHeaderAndTwoByteCheckOnCrc) {
    // 7z checks against the CRC and has no data descriptor.
    Fixture f("7zcrypt.zip", "text.txt", "");
    ASSERT_FALSE(f.entry.flags & 8);
    TStream* s = &f.stream;
    TAbZDecoder d("Secret7", s, f.entry.CheckValue(), true);
    EXPECT_TRUE(d.ReadEncryptionHeader());
    // Only the header is consumed. compressedSize includes those 12 bytes, hence the subtraction
    // below.
    EXPECT_EQ(f.stream.Position(), static_cast<int64_t>(f.entry.dataOffset + 12));
    // The same bytes as the stream road.
    std::vector<uint8_t> a(f.entry.compressedSize - 12), b(a.size());
    f.stream.ReadBuffer(a.data(), static_cast<int32_t>(a.size()));
    // Decodes in place: the caller reads the encrypted bytes, the decoder just transforms them.
    d.DecodeBuffer(a.data(), static_cast<int32_t>(a.size()));
    f.stream.SetPosition(static_cast<int64_t>(f.entry.dataOffset));
    TAbDfDecryptStream ds(&f.stream, f.entry.CheckValue(), "Secret7");
    ASSERT_TRUE(ds.IsValid());
    ds.ReadBuffer(b.data(), static_cast<int32_t>(b.size()));
    EXPECT_EQ(a, b);
}

// The constructor's password counts as the first try, so n retries allow n questions but leave the
// nth answer unused. With 3 retries bad1, bad2 and bad3 are tried; with 1 the right answer comes
// too late.
TEST(ZDecoder, RetriesAskForPasswordsAndTheLastAnswerIsNotTried) {
    Fixture f("stored.zip", "text.txt", "text.txt");
    struct Case {
        uint8_t retries;
        std::vector<std::string> answers;
        bool ok;
        size_t asked;
    } cases[] = {
        {3, {"bad2", "secret"}, true, 2},          // the second answer is right
        {3, {"bad2", "bad3", "secret"}, false, 3}, // the third answer is never tried
        {0, {}, false, 0},
        {1, {"secret"}, false, 1},
    };
    for (const Case& c : cases) {
        // The previous case moved the shared stream, so each one returns to the header.
        f.stream.SetPosition(static_cast<int64_t>(f.entry.dataOffset));
        TStream* s = &f.stream;
        TAbZDecoder d("bad1", s, f.entry.CheckValue(), true);
        d.Retries = c.retries;
        size_t asked = 0;
        d.OnNeedPassword = [&](TAbZDecoder& sender, std::string& pw) {
            EXPECT_EQ(&sender, &d);
            // Questions beyond the listed answers get an empty password and are still counted, so
            // a surplus one shows in the final comparison.
            pw = asked < c.answers.size() ? c.answers[asked] : "";
            ++asked;
        };
        if (c.ok) {
            EXPECT_TRUE(d.ReadEncryptionHeader());
            std::vector<uint8_t> out(f.plain.size());
            // No seek here: after failed tries and a good one the stream must stand at the first
            // data byte.
            f.stream.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
            d.DecodeBuffer(out.data(), static_cast<int32_t>(out.size()));
            EXPECT_EQ(out, f.plain);
        } else {
            try {
                d.ReadEncryptionHeader();
                ADD_FAILURE() << "no failure with " << int(c.retries) << " retries";
            } catch (const EAbZipInvalidPassword& e) {
                EXPECT_EQ(e.Message(), "Cannot extract file - invalid password");
            }
        }
        EXPECT_EQ(asked, c.asked) << int(c.retries);
    }
}

TEST(ZDecoder, WithoutPasswordEventFailsAtOnce) {
    Fixture f("stored.zip", "text.txt", "");
    TStream* s = &f.stream;
    TAbZDecoder d("", s, f.entry.CheckValue(), true);
    EXPECT_THROW(d.ReadEncryptionHeader(), EAbZipInvalidPassword);
}

} // namespace
