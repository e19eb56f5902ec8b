// The legacy decoders on streams made by our own encoders (cases no fixture has), their
// handling of damaged data, progress, volume changes, and the sliding window stream.
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/codec/legacy/slidingwindow.h"
#include "archive/codec/zipcrypt.h"
#include "archive/tests/legacydecode.h"
#include "archive/tests/legacyencode.h"
#include "archive/tests/zipbuilder.h"
#include "archive/unzipper.h"
#include "testsupport/testpaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using legacytest::DecodeBytes;

// Text-like data with long repeats, runs, the escape byte 144 and 'a' followed by its
// follower set, longer than the 32 KB history.
std::vector<uint8_t> SampleData(size_t size, unsigned seed = 1) {
    static const char* words[] = {"alpha ",  "abba ",    "acdc ",   "\x90", "shrink ",
                                  "reduce ", "implode ", "window ", "\n",   "zero\x90\x90 "};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        // Out of 100 draws about 3 copy, 2 make a run, 10 add a random byte and 85 add a word.
        // Until more than 5000 bytes exist, draws below 3 fall through to the run.
        unsigned r = rng() % 100;
        if (r < 3 && out.size() > 5000) { // a long copy from far back
            // The copy starts 1001 to 5000 bytes back and is at most 399 long, so its source ends
            // before the first byte it appends.
            size_t from = out.size() - 5000 + rng() % 4000, n = 100 + rng() % 300;
            for (size_t i = 0; i < n; ++i) out.push_back(out[from + i]);
        } else if (r < 5) {
            out.insert(out.end(), 50 + rng() % 400, uint8_t(rng()));
        } else if (r < 15) {
            out.push_back(uint8_t(rng()));
        } else {
            const char* w = words[rng() % 10];
            out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        }
    }
    // The last piece usually overshoots, so the result is cut to the exact size asked for.
    out.resize(size);
    return out;
}

// Info-ZIP unzip's verdict on a one-entry archive, where the platform has it.
void ExpectUnzipAccepts(const std::string& name, uint16_t method, uint16_t flags,
                        const std::vector<uint8_t>& packed, const std::vector<uint8_t>& plain,
                        const std::string& password = {}) {
#ifndef _WIN32
    // The skip returns from this helper only; the calling test goes on with its own checks while
    // being marked as skipped.
    if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip";
    std::string path = ::testing::TempDir() + "legacy_" + name + ".zip";
    legacyencode::WriteZip(path, name, method, flags, packed, plain);
    // The password stands in single quotes for the shell, so it must not contain one itself.
    std::string args = password.empty() ? "" : "-P '" + password + "' ";
    EXPECT_EQ(std::system(("unzip -tqq " + args + "'" + path + "' >/dev/null 2>&1").c_str()), 0)
        << path;
    // Setting LEGACY_KEEP in the environment leaves the archive in the temporary directory for
    // inspection.
    if (!std::getenv("LEGACY_KEEP")) std::remove(path.c_str());
#else
    (void)name, (void)method, (void)flags, (void)packed, (void)plain, (void)password;
#endif
}

// encode is a plain function pointer, so the lambdas in the table below cannot capture anything.
struct RoundTrip {
    const char* name;
    uint16_t method, flags;
    std::vector<uint8_t> (*encode)(const std::vector<uint8_t>&);
    bool unzipKnowsIt;
};

// The decoder learns the variant from method and flags alone, so these must match the encoder
// arguments: reduce factor f is method f + 1, and for implode flag 2 means the 8K dictionary and
// flag 4 the literal tree.
const RoundTrip roundTrips[] = {
    {"shrink", 1, 0, [](const std::vector<uint8_t>& d) { return legacyencode::Shrink(d); }, true},
    // Clears with the table partly filled, again after reuse, and with the table full.
    {"shrink_clears", 1, 0,
     [](const std::vector<uint8_t>& d) {
         // The numbers count data codes sent. At 40, the 39 codes before it have each added an
         // entry, so this clear finds 257 to 295 in use.
         return legacyencode::Shrink(d, {40, 900, 3000, 9000});
     },
     true},
    {"reduce1", 2, 0, [](const std::vector<uint8_t>& d) { return legacyencode::Reduce(d, 1); },
     false},
    {"reduce2", 3, 0, [](const std::vector<uint8_t>& d) { return legacyencode::Reduce(d, 2); },
     false},
    {"reduce3", 4, 0, [](const std::vector<uint8_t>& d) { return legacyencode::Reduce(d, 3); },
     false},
    {"reduce4", 5, 0, [](const std::vector<uint8_t>& d) { return legacyencode::Reduce(d, 4); },
     false},
    {"implode_4k_2trees", 6, 0,
     [](const std::vector<uint8_t>& d) { return legacyencode::Implode(d, false, false); }, true},
    {"implode_4k_3trees", 6, 4,
     [](const std::vector<uint8_t>& d) { return legacyencode::Implode(d, false, true); }, true},
    {"implode_8k_2trees", 6, 2,
     [](const std::vector<uint8_t>& d) { return legacyencode::Implode(d, true, false); }, true},
    {"implode_8k_3trees", 6, 6,
     [](const std::vector<uint8_t>& d) { return legacyencode::Implode(d, true, true); }, true},
};

TEST(LegacyDecoders, OwnEncodingsDecodeAndUnzipAgrees) {
    const std::vector<uint8_t> plain = SampleData(120000);
    for (const RoundTrip& rt : roundTrips) {
        SCOPED_TRACE(rt.name);
        std::vector<uint8_t> packed = rt.encode(plain);
        legacytest::Decoded d = DecodeBytes(packed, rt.method, rt.flags, uint32_t(plain.size()));
        EXPECT_EQ(d.data, plain);
        EXPECT_EQ(d.crc, legacytest::Crc(plain));
        if (rt.unzipKnowsIt) ExpectUnzipAccepts(rt.name, rt.method, rt.flags, packed, plain);
    }
}

TEST(LegacyDecoders, ShrinkEdgeCases) {
    // Nothing, or too few bits for the first code: no output.
    for (const std::vector<uint8_t>& packed :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0x41}}) {
        legacytest::Decoded d = DecodeBytes(packed, 1, 0, 0);
        EXPECT_TRUE(d.data.empty());
        EXPECT_EQ(d.crc, 0u);
    }
    // A clear at the very first code after one byte.
    std::vector<uint8_t> plain = {'a', 'b', 'a', 'b', 'a', 'b', 'a'};
    // The codes sent are 'a', the pair 256 2, 'b', 257 (ab) and 259 (aba). The last one names an
    // entry that the decoder has not finished yet, because an entry's final byte is only known
    // from the code after it.
    EXPECT_EQ(DecodeBytes(legacyencode::Shrink(plain, {1}), 1, 0, 7).data, plain);
}

TEST(LegacyDecoders, ReduceEscapeAndLengths) {
    using legacyencode::BitWriter;
    for (int factor = 1; factor <= 4; ++factor) {
        SCOPED_TRACE(factor);
        BitWriter w;
        // 256 counts of 6 bits make 192 whole bytes, so the 8-bit values that follow are
        // byte-aligned.
        for (int x = 0; x < 256; ++x) w.Put(0, 6); // no follower sets
        // The length field gets narrower as the factor grows: 127, 63, 31 and 15 for factors 1 to
        // 4.
        const uint32_t mask = 0x7Fu >> (factor - 1);
        // 'x', the escape pair 144 0, then the longest length code with extra 2 at distance 1.
        for (uint32_t b : {uint32_t('x'), 144u, 0u, 144u, mask, 2u, 0u}) w.Put(b, 8);
        std::vector<uint8_t> expected = {'x', 144};
        // For factor 1 this is 127 + 2 + 3 = 132 bytes, all 144 because distance 1 keeps repeating
        // the last byte written.
        expected.insert(expected.end(), mask + 2 + 3, 144);
        legacytest::Decoded d =
            DecodeBytes(w.Bytes(), uint16_t(factor + 1), 0, uint32_t(expected.size()));
        EXPECT_EQ(d.data, expected);
    }
}

TEST(LegacyDecoders, ImplodeMatchBeforeStartGivesZeros) {
    using namespace legacyencode;
    BitWriter w;
    SfCode len{}, dist{};
    // 64 codes of 6 bits use up the code space exactly, so every 6-bit pattern stands for a
    // symbol.
    PutTree(w, std::vector<uint8_t>(64, 6), len);
    PutTree(w, std::vector<uint8_t>(64, 6), dist);
    w.Put(1, 1), w.Put('Q', 8);                      // literal Q (no literal tree)
    // The low 6 bits are 9 and the high part is symbol 0, so the distance is 0 * 64 + 9 + 1 = 10.
    // With one byte written, the four copied positions run from -9 to -6, all before the start.
    w.Put(0, 1), w.Put(9, 6), PutSymbol(w, dist, 0); // distance 10
    PutSymbol(w, len, 2);                            // length 2 + 2
    std::vector<uint8_t> expected = {'Q', 0, 0, 0, 0};
    EXPECT_EQ(DecodeBytes(w.Bytes(), 6, 0, 5).data, expected);
}

// The implode method read exactly as described: trees sorted with a Shell sort, codes
// bit-reversed, each symbol found by a search through the sorted entries. The decoder's
// arithmetic lookup must agree with it on any tree, including oversubscribed and
// incomplete ones.
struct ReferenceImplode {
    // Held by reference, so the input must outlive this object and stay unchanged while it runs.
    const std::vector<uint8_t>& in;
    size_t bit = 0;
    // The first bit read becomes the lowest bit of the result. Past the end of the input it yields
    // zeros but still advances bit, which lets the caller find out afterwards that the input ran
    // out.
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v |= uint32_t(bit / 8 < in.size() ? (in[bit / 8] >> (bit % 8)) & 1 : 0) << i;
        return v;
    }
    // The three arrays run in parallel. After ReadTree the index is the position in sorted order
    // and value holds the symbol.
    struct Tree {
        int n = 0;
        uint16_t code[256];
        uint8_t value[256], length[256];
    };
    // Returns false when the description covers more than n entries. Entries it does not reach
    // keep length 0, sort to the front and can never be matched, as Decode compares only lengths
    // of 1 bit and up.
    bool ReadTree(Tree& t, int n) {
        t.n = n;
        for (int i = 0; i < n; ++i) t.value[i] = uint8_t(i), t.length[i] = 0;
        int k = int(Bits(8)) + 1, j = 0;
        for (int i = 0; i < k; ++i) {
            uint32_t b = Bits(8);
            // The high four bits hold the number of entries less one and the low four the code
            // length less one: 0xF5 gives 16 entries of 6 bits.
            for (uint32_t c = 0; c <= b >> 4; ++c, ++j) {
                if (j >= n) return false;
                t.length[j] = uint8_t((b & 15) + 1);
            }
        }
        // Each pass repeats until nothing is swapped and the last gap is 1, so the order is
        // complete whatever the earlier gaps did. Ties in length go by value, which makes the
        // order unique.
        for (int gap = n / 2; gap > 0; gap /= 2) {
            bool swapped;
            do {
                swapped = false;
                for (int i = 0; i + gap < n; ++i) {
                    int a = i, b = i + gap;
                    if (t.length[a] > t.length[b] ||
                        (t.length[a] == t.length[b] && t.value[a] > t.value[b])) {
                        std::swap(t.length[a], t.length[b]);
                        std::swap(t.value[a], t.value[b]);
                        swapped = true;
                    }
                }
            } while (swapped);
        }
        uint16_t code = 0, step = 0;
        int last = 0;
        // Codes are handed out from the longest to the shortest, held at the top of 16 bits. The
        // step added is that of the entry handled before, so it must be applied before it is
        // updated. Sorted lengths 1, 2, 2 give 0x0000 to the last entry, 0x4000 to the middle one
        // and 0x8000 to the first, that is 00, 01 and 1. A length of 0 gives a step of 1 << 16,
        // which is cut to 0.
        for (int i = n - 1; i >= 0; --i) {
            code = uint16_t(code + step);
            if (t.length[i] != last) last = t.length[i], step = uint16_t(1u << (16 - last));
            uint16_t r = 0;
            // Reversal puts the first bit of the code lowest, the way Decode collects bits: 0x4000
            // with length 2 becomes 2, read as a 0 and then a 1.
            for (int b = 0; b < 16; ++b) r = uint16_t(r | ((code >> b) & 1) << (15 - b));
            t.code[i] = r;
        }
        return true;
    }
    // Reads one bit at a time and compares with all entries of that length. Since entries are
    // sorted by length, i only moves forward. If an oversubscribed tree has the same code twice in
    // one length, the first in sorted order wins.
    int Decode(const Tree& t) {
        uint32_t cv = 0;
        int bits = 0, i = 0;
        for (;;) {
            cv |= Bits(1) << bits;
            ++bits;
            while (i < t.n && t.length[i] < bits) ++i;
            if (i >= t.n) return 0;
            for (; i < t.n && t.length[i] == bits; ++i)
                if (t.code[i] == cv) return t.value[i];
            // The longest codes have been tried without a match, so an incomplete tree gives
            // symbol 0 with those bits used up.
            if (i >= t.n) return 0;
        }
    }
    // Output of size bytes, or false when a tree is malformed.
    bool Run(bool dict8K, bool literalTree, size_t size, std::vector<uint8_t>& out) {
        Tree lit, len, dist;
        // The trees are stored in the order literal, length, distance. Without a literal tree lit
        // stays unfilled, and Run reads literals as plain 8 bits.
        if (literalTree && !ReadTree(lit, 256)) return false;
        if (!ReadTree(len, 64) || !ReadTree(dist, 64)) return false;
        int low = dict8K ? 7 : 6;
        while (out.size() < size) {
            if (Bits(1)) {
                out.push_back(uint8_t(literalTree ? Decode(lit) : Bits(8)));
            } else {
                // The fields of a match must be read in this order: low distance bits, distance
                // symbol, length symbol, then the extra byte.
                uint32_t d = Bits(low);
                d |= uint32_t(Decode(dist)) << low;
                int n = Decode(len);
                // Symbol 63 announces an extra byte, so with three trees the longest match is 63 +
                // 255 + 3 = 321.
                if (n == 63) n += int(Bits(8));
                n += literalTree ? 3 : 2;
                // A match is written whole, so out can end up longer than size; the test compares
                // those extra bytes as well.
                for (int i = 0; i < n; ++i) {
                    // Signed 64-bit arithmetic lets the position go below zero, where zeros are
                    // copied. It is worked out anew for each byte as out grows, so a match may
                    // overlap its own output.
                    int64_t p = int64_t(out.size()) - d - 1;
                    out.push_back(p < 0 ? 0 : out[size_t(p)]);
                }
            }
        }
        return true;
    }
};

TEST(LegacyDecoders, ImplodeAgreesWithTheLiteralSearchOnAnyTree) {
    std::mt19937 rng(42);
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        // The two low bits of round go through all four combinations, 100 rounds each.
        bool dict8K = round & 1, literalTree = round & 2;
        legacyencode::BitWriter w;
        for (int n : {256, 64, 64}) {
            if (n == 256 && !literalTree) continue;
            // Random groups of random lengths, covering at most all n entries.
            std::vector<uint8_t> desc;
            // The limit is between 1 and n, so there is at least one group and the entries never
            // exceed n, while a lower limit leaves some without a code.
            int used = 0, limit = int(rng() % uint32_t(n)) + 1;
            while (used < limit && desc.size() < 256) {
                int count = std::min(int(rng() % 16) + 1, limit - used);
                // Every fifth round uses the full range of 1 to 16 bits; the others use 4 to 8
                // bits, as the stored value is one less than the length.
                int length = round % 5 == 0 ? int(rng() % 16) : int(rng() % 5) + 3;
                desc.push_back(uint8_t((count - 1) << 4 | length));
                used += count;
            }
            w.Put(uint32_t(desc.size() - 1), 8);
            for (uint8_t b : desc) w.Put(b, 8);
        }
        std::vector<uint8_t> packed = w.Bytes();
        // Random bits are valid input because every failed search still gives symbol 0. At worst a
        // match of 40 bits yields 2 bytes, so 1000 bytes of output take about 2500 bytes of input.
        for (int i = 0; i < 20000; ++i) packed.push_back(uint8_t(rng()));
        const size_t size = 1000;
        std::vector<uint8_t> expected;
        ReferenceImplode ref{packed};
        ASSERT_TRUE(ref.Run(dict8K, literalTree, size, expected));
        // The reference makes up zeros past the end of its input, so a comparison means something
        // only while real input is left.
        ASSERT_LT(ref.bit / 8, packed.size()) << "input ran out";
        SCOPED_TRACE(round);
        legacytest::Decoded d =
            DecodeBytes(packed, 6, uint16_t((dict8K ? 2 : 0) | (literalTree ? 4 : 0)), size);
        EXPECT_EQ(d.data, expected);
        ++compared;
    }
    EXPECT_EQ(compared, 400);
}

// Damaged streams end with a clear error, never outside a table (the sanitizer build checks).
TEST(LegacyDecoders, DamagedDataIsRejected) {
    using legacyencode::BitWriter;
    // message is a fragment that the error text must contain.
    struct Case {
        const char* name;
        uint16_t method;
        std::vector<uint8_t> packed;
        const char* message;
    };
    BitWriter wide;
    wide.Put('a', 9);
    // Each pair 256 1 widens the code by one bit and is written in the width still in force, from
    // 9 up to 13. The fifth pair therefore asks for 14 bits.
    for (int i = 0; i < 5; ++i) wide.Put(256, 9 + i), wide.Put(1, 9 + i);
    wide.Put('b', 14);
    BitWriter loop; // a free code that refers to itself through the previous code
    loop.Put(300, 9), loop.Put(300, 9), loop.Put(300, 9);
    BitWriter followers;
    // The count field has 6 bits and could hold up to 63, so 33 is the smallest count above the
    // limit.
    followers.Put(33, 6);
    BitWriter tree; // length tree describing 80 of its 64 entries
    // A stored 4 means five groups, and each 0xF5 covers 16 entries. With flags 0 there is no
    // literal tree, so the length tree is the first thing read.
    tree.Put(4, 8);
    for (int i = 0; i < 5; ++i) tree.Put(0xF5, 8);
    const Case cases[] = {
        {"code size", 1, wide.Bytes(), "13 bits"},
        {"code loop", 1, loop.Bytes(), "loops"},
        {"follower set", 5, followers.Bytes(), "larger than 32"},
        {"tree", 6, tree.Bytes(), "too many entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeBytes(c.packed, c.method, 0, 100000);
            ADD_FAILURE() << "accepted";
        } catch (const EAbException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

TEST(LegacyDecoders, FailuresOfTheHelper) {
    // Methods 1 to 6 are the legacy ones, so 7 is the first number past them.
    EXPECT_THROW(DecodeBytes({1, 2, 3}, 7, 0, 3), EAbZipInvalidMethod);
    // The directory promises more compressed bytes than the source has.
    std::vector<uint8_t> plain = SampleData(5000);
    std::vector<uint8_t> packed = legacyencode::Shrink(plain);
    TMemoryStream in;
    legacytest::Fill(in, packed);
    TStream* source = &in;
    TMemoryStream out;
    TAbUnzipHelper helper(source, nullptr, &out);
    // The size is 10 bytes too large, while the packed data themselves are undamaged.
    legacytest::SetEntry(helper, 1, 0, int64_t(packed.size()) + 10, uint32_t(plain.size()));
    EXPECT_THROW(helper.Execute(), EAbReadError);
}

TEST(LegacyDecoders, ProgressAndAbort) {
    std::vector<uint8_t> plain = SampleData(200000);
    std::vector<uint8_t> packed = legacyencode::Implode(plain, true, true);
    for (bool abortAt50 : {false, true}) {
        TMemoryStream in;
        legacytest::Fill(in, packed);
        TStream* source = &in;
        TMemoryStream out;
        TAbUnzipHelper helper(source, nullptr, &out);
        legacytest::SetEntry(helper, 6, 2 | 4, int64_t(packed.size()),
                             uint32_t(plain.size())); // 8K, 3 trees
        std::vector<int> seen;
        helper.OnProgress = [&](uint8_t p, bool& abort) {
            seen.push_back(p);
            // Abort is requested at the first report of 50 or more, not at exactly 50, since
            // reports may skip values.
            abort = abortAt50 && p >= 50;
        };
        if (abortAt50) {
            EXPECT_THROW(helper.Execute(), EAbUserAbort);
            ASSERT_FALSE(seen.empty());
            EXPECT_GE(seen.back(), 50);
            // A last report below 100 shows that decoding stopped early and did not merely throw
            // at the end.
            EXPECT_LT(seen.back(), 100);
        } else {
            EXPECT_EQ(helper.Execute(), legacytest::Crc(plain));
            ASSERT_FALSE(seen.empty());
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
            EXPECT_EQ(seen.back(), 100);
        }
    }
}

// A shrunk entry of a split set read from a stream that stops at the end of its volume: when
// it runs dry in the middle of the entry, the archive is asked for the next volume.
TEST(LegacyDecoders, VolumeChangeMidEntry) {
    std::vector<uint8_t> plain = SampleData(30000);
    std::vector<uint8_t> packed = legacyencode::Shrink(plain);
    zipbuilder::Entry entry("shrunk.bin", std::string(plain.begin(), plain.end()));
    entry.method = 1;
    entry.packed.assign(packed.begin(), packed.end());
    zipbuilder::Options split;
    split.volumeSize = uint32_t(packed.size()); // the data run on into the second volume
    const std::vector<std::string> volumes = zipbuilder::Build({entry}, split);
    ASSERT_EQ(volumes.size(), 2u);
    zipbuilder::ScratchDir dir;
    const std::string last = dir.WriteSet("set", volumes);

    TAbUnZipper z;
    std::vector<int32_t> asked, failures;
    // Images are counted from 0, so 0 is set.z01 and 1 is the last volume of this set of two.
    z.OnRequestImage = [&](TObject*, int32_t image, std::string& name, bool&) {
        asked.push_back(image);
        name = image == 0 ? dir / "set.z01" : last;
    };
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                 int32_t code) { failures.push_back(code); };
    z.SetFileName(last);
    auto& zip = static_cast<TAbZipArchive&>(*z.Archive);
    zip.SelectDisk(0, true);
    zip.SpanStream->IgnoreSpanning = true;
    // Forgets the requests made while opening the set and selecting the disk, so that only those
    // made during extraction are counted.
    asked.clear();
    TMemoryStream out;
    z.ExtractToStream("shrunk.bin", &out);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(out.Bytes(), plain);
    EXPECT_EQ(asked, std::vector<int32_t>{1});

    // A memory stream cannot change volumes.
    TMemoryStream first;
    first.Write(volumes[0].data(), int32_t(volumes[0].size()));
    // The archive is pointed at a local stream for a moment. first is destroyed before z, so the
    // old pointers must be put back before this scope ends.
    TStream* const fileStream = zip.Stream;
    TAbSpanStream* const spanStream = zip.SpanStream;
    zip.Stream = &first;
    zip.SpanStream = nullptr;
    // The extraction above moved on to the second volume, whereas first holds volume 0.
    zip.CurrentDisk = 0;
    TMemoryStream out2;
    z.ExtractToStream("shrunk.bin", &out2);
    zip.Stream = fileStream;
    zip.SpanStream = spanStream;
    // failures was still empty after the first extraction, so this one code comes from the second
    // alone.
    EXPECT_EQ(failures, std::vector<int32_t>{AbBadSpanStream});
}

// Traditional encryption: 12 header bytes whose last one is the CRC's top byte.
std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& packed, const std::string& password,
                             uint32_t crc) {
    TAbZipKeys keys;
    AbInitKeys(keys, password);
    // The header goes through the same key stream as the data, so the packed bytes are encrypted
    // with keys that already depend on these 12 bytes.
    std::vector<uint8_t> plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, uint8_t(crc >> 24)};
    plain.insert(plain.end(), packed.begin(), packed.end());
    std::vector<uint8_t> out;
    for (uint8_t p : plain) {
        // The key byte has to be taken before the update, and the update uses the plain byte; a
        // decoder can follow because it has recovered that byte by then.
        out.push_back(p ^ AbDecryptByte(keys));
        AbUpdateKeys(keys, p);
    }
    return out;
}

TEST(LegacyDecoders, EncryptedEntryThroughTheDecoder) {
    std::vector<uint8_t> plain = SampleData(60000, 3);
    // The checksum is taken over the uncompressed data, so it must be known before the header is
    // made.
    uint32_t crc = legacytest::Crc(plain);
    std::vector<uint8_t> packed = Encrypt(legacyencode::Implode(plain, false, true), "secret", crc);
    // Flag 1 marks the entry as encrypted and flag 4 stands for the literal tree. The packed size
    // includes the 12 header bytes.
    ExpectUnzipAccepts("encrypted", 6, 4 | 1, packed, plain, "secret");
    for (const char* password : {"secret", "wrong"}) {
        SCOPED_TRACE(password);
        TMemoryStream in;
        legacytest::Fill(in, packed);
        TStream* source = &in;
        TAbZDecoder decoder(password, source, crc, true);
        TMemoryStream out;
        TAbUnzipHelper helper(source, &decoder, &out);
        legacytest::SetEntry(helper, 6, 4, int64_t(packed.size()),
                             uint32_t(plain.size())); // 4K, 3 trees
        // Compared as a std::string, because == on two char pointers would compare addresses.
        if (std::string(password) == "secret") {
            EXPECT_EQ(helper.Execute(), crc);
            EXPECT_EQ(out.Bytes(), plain);
        } else {
            EXPECT_THROW(helper.Execute(), EAbZipInvalidPassword);
        }
    }
}

TEST(SlidingWindowStream, WritesReadsAndSeeks) {
    std::vector<uint8_t> data = SampleData(100000, 7);
    TMemoryStream dest;
    dest.Write("stale bytes", 11); // output starts at 0 whatever the destination's position
    {
        TabSlidingWindowStream w(dest);
        size_t at = 0;
        // The pieces end at 1, 8192, 16384, 16387 and 46387, so writes stop just at a multiple of
        // 8192 as well as crossing several.
        for (int32_t piece : {1, 8191, 8192, 3, 30000}) {
            EXPECT_EQ(w.Write(data.data() + at, piece), piece);
            at += size_t(piece);
        }
        // A write above the history size is cut to it.
        EXPECT_EQ(w.Write(data.data() + at, 50000), TabSlidingWindowStream::HistorySize);
        at += TabSlidingWindowStream::HistorySize;
        EXPECT_EQ(w.Size(), int64_t(at));

        // The last 32 KB can always be read back, across chunk boundaries.
        int64_t back = int64_t(at) - TabSlidingWindowStream::HistorySize;
        EXPECT_EQ(w.Seek(back, soBeginning), back);
        std::vector<uint8_t> got(40000);
        // More is asked for than lies between the position and the end, so the count returned is
        // the part that exists.
        EXPECT_EQ(w.Read(got.data(), 40000), TabSlidingWindowStream::HistorySize);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + TabSlidingWindowStream::HistorySize,
                               data.begin() + back));
        EXPECT_EQ(w.ByteAt(back + 5), data[size_t(back) + 5]);
        // Read-back beyond the history or the end fails like a seek there.
        uint8_t byte;
        // Position 0 has long left the history, and the position at is one past the last byte
        // written.
        EXPECT_THROW(w.ByteAt(0), Exception);
        EXPECT_THROW(w.ByteAt(int64_t(at)), Exception);
        EXPECT_THROW(w.CopyOut(0, &byte, 1), Exception);
        EXPECT_THROW(w.CopyOut(int64_t(at), &byte, 1), Exception);

        // Writing is allowed only at the end, so stepping back 10 bytes is enough to have it
        // refused.
        w.Seek(-10, soEnd);
        try {
            w.Write(data.data(), 1);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "TabSlidingWindowStream.Write: Not at end of stream");
        }
        for (int64_t bad : {int64_t(0), int64_t(at) + 1}) {
            try {
                w.Seek(bad, soBeginning);
                ADD_FAILURE() << bad;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "TabSlidingWindowStream.Seek: invalid new position");
            }
        }
        try {
            // The value 3 is none of the three seek origins.
            w.Seek(0, static_cast<TSeekOrigin>(3));
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "TabSlidingWindowStream.Seek: invalid origin");
        }
    } // the destructor flushes
    // The same sum as at, which went out of scope with the window stream.
    size_t total = 1 + 8191 + 8192 + 3 + 30000 + TabSlidingWindowStream::HistorySize;
    // An exact size shows that the 11 stale bytes were overwritten, not kept in front. It is an
    // ASSERT because the comparison below reads as many bytes from data as dest holds.
    ASSERT_EQ(dest.Size(), int64_t(total));
    EXPECT_TRUE(std::equal(dest.Bytes().begin(), dest.Bytes().end(), data.begin()));
}

} // namespace
