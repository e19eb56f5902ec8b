// Round trips against zlib's deflate: every level and strategy on varied data.
#ifdef TARNWICK_HAVE_ZLIB

#include "archive/codec/inbitstream.h"
#include "archive/codec/inflate.h"

#include "archive/tests/inflatetestutil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace inflatetest;

namespace {

// zlib packs sample data in memory, Inflate unpacks it, and the tests compare the bytes, checksum
// and stream counts with the original data and zlib's own sums. The samples come from a generator
// with a fixed seed, so each run sees the same input. Some tests pick samples by index, 4 for text
// and 5 for runs, so a new sample belongs at the end of the list. A helper carries options into a
// run and its counts back out, which is why each run that uses one makes a fresh one.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& in, int level, int strategy) {
    z_stream z{};
    // Negative window bits ask for raw deflate with a 32 KB window: no zlib header or trailer
    // surrounds the blocks.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound needs the initialised stream, and its worst-case size lets the single Z_FINISH
    // call below reach the end of the stream.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cut to the bytes really written, since callers compare packed.size() with the input Inflate
    // consumed.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Sample {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<Sample> Samples() {
    // All samples draw from this one generator in turn, so an extra draw changes the content of
    // every later random sample.
    std::mt19937 rng(12345);
    std::vector<Sample> s;
    s.push_back({"empty", {}});
    s.push_back({"one byte", {'x'}});
    std::vector<uint8_t> random(300000);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    s.push_back({"random", random});
    std::vector<uint8_t> zeros(400000, 0);
    s.push_back({"zeros", zeros});
    // Word text: many short and long matches at all distances.
    const char* words[] = {"inflate", "window", "the", "of", "distance", "a",      "literal",
                           "block",   "tree",   "\n",  " ",  "length",   "huffman"};
    std::vector<uint8_t> text;
    while (text.size() < 500000) {
        // The modulus must match the number of words in the array.
        const char* w = words[rng() % 13];
        text.insert(text.end(), w, w + std::strlen(w));
        text.push_back(' ');
    }
    s.push_back({"text", text});
    // Runs and small-period patterns: overlapping copies of distances 1 to 20.
    std::vector<uint8_t> runs;
    while (runs.size() < 300000) {
        // The period is 1 to 20 and len 0 to 1999. When len is below the period, the first loop
        // still writes a full period, so the outer loop always advances.
        size_t period = 1 + rng() % 20, len = rng() % 2000;
        size_t start = runs.size();
        for (size_t i = 0; i < period; ++i) runs.push_back(static_cast<uint8_t>(rng()));
        // With start 100 and period 3, i = 3 copies byte 100 and i = 6 copies byte 103, itself a
        // copy, so the pattern repeats up to len.
        for (size_t i = period; i < len; ++i) runs.push_back(runs[start + i - period]);
    }
    s.push_back({"runs", runs});
    // Skewed binary: few symbols, long codes for the rare ones.
    std::vector<uint8_t> skewed(200000);
    for (auto& b : skewed) {
        uint32_t r = rng();
        // Counts trailing zero bits: r = 12 gives 2, stored as 16. Half the bytes are 0, a quarter
        // 8, and so on up to 248. The forced top bit keeps the argument nonzero, for which the
        // builtin is undefined.
        b = static_cast<uint8_t>(__builtin_ctz(r | 0x80000000u) * 8);
    }
    s.push_back({"skewed", skewed});
    return s;
}

uint32_t ZlibCrc(const std::vector<uint8_t>& v) {
    return static_cast<uint32_t>(crc32(0, v.data(), static_cast<uInt>(v.size())));
}

// Both copies of the fast loop: the processor's best and the plain one.
TEST(InflateZlib, EveryLevelAndStrategyRoundTrips) {
    struct BestAfterwards {
        ~BestAfterwards() { AbSetInflateLoop(ilBest); }
    } restore;
    const struct {
        const char* name;
        int strategy;
    } strategies[] = {{"default", Z_DEFAULT_STRATEGY},
                      {"filtered", Z_FILTERED},
                      {"huffman-only", Z_HUFFMAN_ONLY},
                      {"rle", Z_RLE},
                      {"fixed", Z_FIXED}};
    for (const Sample& sample : Samples())
        for (const auto& st : strategies)
            for (int level = 0; level <= 9; ++level) {
                if (st.strategy != Z_DEFAULT_STRATEGY && (level == 0 || level % 3 != 0)) continue;
                std::vector<uint8_t> packed = RawDeflate(sample.data, level, st.strategy);
                for (TAbInflateLoop loop : {ilBest, ilPlain}) {
                    AbSetInflateLoop(loop);
                    TAbDeflateHelper h;
                    Result r = RunInflate(packed, &h);
                    ASSERT_EQ(r.output, sample.data) << sample.name << " " << st.name << " level "
                                                     << level << (loop ? " plain" : " best");
                    EXPECT_EQ(r.checksum, ZlibCrc(sample.data));
                    EXPECT_EQ(h.InputCount, static_cast<int32_t>(packed.size()));
                    EXPECT_EQ(h.OutputCount, static_cast<int32_t>(sample.data.size()));
                }
            }
}

// Literals of a few letters have codes short enough to share a table entry two at a time; the
// symbol-wise path (every symbol under a partial-output limit) must still take them one by one.
TEST(InflateZlib, PartialOutputOfShortLiteralCodesStopsAtEachLiteral) {
    std::mt19937 rng(99);
    std::vector<uint8_t> letters(20000);
    // Three draws in four give 'a' outright and the fourth picks from 'a' to 'h', so 'a' makes up
    // about 25 bytes in 32 and earns a very short code.
    for (auto& b : letters) b = static_cast<uint8_t>('a' + (rng() % 4 == 0 ? rng() % 8 : 0));
    // Huffman-only output has no matches, so each output byte is a literal of its own.
    const std::vector<uint8_t> packed = RawDeflate(letters, 9, Z_HUFFMAN_ONLY);
    ASSERT_EQ(RunInflate(packed).output, letters);
    // The neighbours 777 and 778 make one limit odd and one even, so a limit falls inside a pair
    // however literals are paired.
    for (int32_t limit : {1, 2, 3, 777, 778, 19999}) {
        TAbDeflateHelper h;
        h.StopAfter = limit;
        Result r = RunInflate(packed, &h);
        ASSERT_EQ(r.output.size(), size_t(limit));
        // Only the start of letters is compared; the size check above keeps this within its
        // bounds.
        EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), letters.begin())) << limit;
    }
}

// A declared size lets the output be decoded in place in a memory destination; one that is
// wrong, either way, must not change what comes out.
TEST(InflateZlib, DeclaredSizesRightOrWrongGiveTheSameOutput) {
    const std::vector<uint8_t> prefix = {'p', 'r', 'e'};
    for (const Sample& sample : Samples())
        for (int level : {0, 1, 6, 9}) {
            std::vector<uint8_t> packed = RawDeflate(sample.data, level, Z_DEFAULT_STRATEGY);
            const int64_t size = static_cast<int64_t>(sample.data.size());
            for (int64_t declared : {size, size - 1, int64_t(0), size + 5000, int64_t(-1)}) {
                TMemoryStream source, dest;
                source.Write(packed.data(), static_cast<int32_t>(packed.size()));
                source.SetPosition(0);
                // The prefix makes output start at position 3, so decoding that assumed offset 0
                // would overwrite it or misplace the data.
                dest.Write(prefix.data(), 3);
                TAbDeflateHelper h;
                h.ExpectedSize = declared;
                const uint32_t crc = Inflate(&source, &dest, &h);
                std::vector<uint8_t> expect = prefix;
                expect.insert(expect.end(), sample.data.begin(), sample.data.end());
                ASSERT_EQ(dest.Bytes(), expect)
                    << sample.name << " level " << level << " declared " << declared;
                // The position must follow the real data, not the declared size.
                EXPECT_EQ(dest.Position(), size + 3);
                EXPECT_EQ(crc, ZlibCrc(sample.data));
                EXPECT_EQ(h.OutputCount, static_cast<int32_t>(size));
                EXPECT_EQ(h.InputCount, static_cast<int32_t>(packed.size()));
            }
        }
}

// A dynamic header at every offset across the end of the first read and of the second, from a
// source that hands its bytes out by Read (as a file does) and from one read in place.
TEST(InflateZlib, DynamicHeadersAcrossTheInputBufferEnd) {
    const std::vector<uint8_t> text = Samples()[4].data;
    const std::vector<uint8_t> body(text.begin(), text.begin() + 30000);
    const std::vector<uint8_t> packed = RawDeflate(body, 9, Z_DEFAULT_STRATEGY);
    constexpr int32_t first = TAbDfInBitStream::FirstRead;
    constexpr int32_t second = first + TAbDfInBitStream::BufferSize;
    auto decode = [](TMemoryStream& source, const std::vector<uint8_t>& in) {
        source.Write(in.data(), static_cast<int32_t>(in.size()));
        source.SetPosition(0);
        TMemoryStream dest;
        Inflate(&source, &dest, nullptr);
        return dest.Bytes();
    };
    for (int32_t end : {first, second})
        for (int32_t at = end - 400; at <= end + 8; ++at) {
            // Non-final stored blocks of at most 65535 bytes up to byte at, where the zlib
            // stream starts.
            std::vector<uint8_t> stream, expect;
            while (int32_t(stream.size()) < at) {
                const int32_t room = at - int32_t(stream.size()) - 5;
                const uint32_t len = static_cast<uint32_t>(room > 65535 ? 40000 : room);
                stream.insert(stream.end(), {0x00, uint8_t(len), uint8_t(len >> 8), uint8_t(~len),
                                             uint8_t(~len >> 8)});
                stream.resize(stream.size() + len, 'z');
                expect.resize(expect.size() + len, 'z');
            }
            stream.insert(stream.end(), packed.begin(), packed.end());
            expect.insert(expect.end(), body.begin(), body.end());
            TCopyingStream copying;
            TMemoryStream lending;
            ASSERT_EQ(decode(copying, stream), expect) << "header at " << at << ", copied";
            ASSERT_EQ(decode(lending, stream), expect) << "header at " << at << ", in place";
        }
}

TEST(InflateZlib, AdlerAndTestOnlyAgreeWithZlib) {
    std::vector<Sample> samples = Samples();
    const std::vector<uint8_t>& text = samples[4].data;
    std::vector<uint8_t> packed = RawDeflate(text, 6, Z_DEFAULT_STRATEGY);
    TAbDeflateHelper h;
    h.dhSetOptions(dfc_UseAdler32 | dfc_TestOnly);
    Result r = RunInflate(packed, &h);
    // Nothing is written in this mode, yet the checksum and output count below must still cover
    // the full text.
    EXPECT_TRUE(r.output.empty());
    // Adler-32 starts from 1, where CRC-32 starts from 0.
    EXPECT_EQ(r.checksum, adler32(1, text.data(), static_cast<uInt>(text.size())));
    EXPECT_EQ(h.OutputCount, static_cast<int32_t>(text.size()));
}

// Given the data's size, as the zip reader gives an entry's, the inflater reads nothing past
// it: a large stream (several refills) and a small one, each followed by what is not its data.
TEST(InflateZlib, ReadsNoFurtherThanTheStatedSize) {
    class TWatchedStream : public TCopyingStream {
    public:
        int32_t Read(void* buffer, int32_t count) override {
            const int32_t n = TMemoryStream::Read(buffer, count);
            furthest = std::max(furthest, Position());
            return n;
        }
        int64_t furthest = 0;
    };
    const std::vector<uint8_t> text = Samples()[4].data;
    for (size_t size : {text.size(), size_t(300)}) {
        const std::vector<uint8_t> body(text.begin(), text.begin() + ptrdiff_t(size));
        std::vector<uint8_t> in = RawDeflate(body, 6, Z_DEFAULT_STRATEGY);
        const int64_t packed = int64_t(in.size());
        in.resize(in.size() + 200000, 0xA5);
        TWatchedStream source;
        source.Write(in.data(), static_cast<int32_t>(in.size()));
        source.SetPosition(0);
        TMemoryStream dest;
        TAbDeflateHelper helper;
        helper.InputLimit = packed;
        Inflate(&source, &dest, &helper);
        EXPECT_EQ(dest.Bytes(), body) << size;
        EXPECT_EQ(source.furthest, packed) << size;
        EXPECT_EQ(source.Position(), packed) << size;
    }
}

// A memory source whose bytes are read in place, one that hands them out by Read (as a file
// does) and one that hands out a few at a time (as a pipe may) give the same output, checksum
// and error, whole and cut short, and when whole leave the source after the stream.
TEST(InflateZlib, SourcesReadInPlaceOrCopiedAgree) {
    struct Outcome {
        std::vector<uint8_t> output;
        uint32_t crc = 0;
        std::string error;
        int64_t position = 0;
        // Where the source is left after an error is not part of the result.
        bool operator==(const Outcome& o) const {
            return output == o.output && crc == o.crc && error == o.error &&
                   (!error.empty() || position == o.position);
        }
    };
    auto decode = [](TMemoryStream& source, const std::vector<uint8_t>& in) {
        source.Write(in.data(), static_cast<int32_t>(in.size()));
        source.SetPosition(0);
        TMemoryStream dest;
        Outcome o;
        try {
            o.crc = Inflate(&source, &dest, nullptr);
        } catch (const Exception& e) {
            o.error = e.Message();
        }
        o.output = dest.Bytes();
        o.position = source.Position();
        return o;
    };
    for (const Sample& sample : Samples())
        for (int level : {0, 6}) {
            const std::vector<uint8_t> packed = RawDeflate(sample.data, level, Z_DEFAULT_STRATEGY);
            // Whole with a trailer, then cut inside the last 8 bytes (which go through the
            // buffer either way), just before them, and in the middle.
            std::vector<size_t> cuts = {packed.size() + 5, packed.size(), packed.size() - 1};
            for (size_t back : {7, 8, 9, 40})
                if (packed.size() > back) cuts.push_back(packed.size() - back);
            cuts.push_back(packed.size() / 2);
            for (size_t cut : cuts) {
                std::vector<uint8_t> in(packed.begin(),
                                        packed.begin() + std::min(cut, packed.size()));
                in.resize(cut, 0xA5);
                TMemoryStream lending;
                TCopyingStream copying;
                TTrickleStream trickling(7);
                const Outcome a = decode(lending, in), b = decode(copying, in),
                              c = decode(trickling, in);
                EXPECT_TRUE(a == b && a == c)
                    << sample.name << " level " << level << " cut " << cut << ": " << a.error
                    << " / " << b.error << " / " << c.error;
                if (cut >= packed.size()) {
                    EXPECT_EQ(a.output, sample.data) << sample.name;
                    EXPECT_EQ(a.position, static_cast<int64_t>(packed.size())) << sample.name;
                }
            }
        }
}

TEST(InflateZlib, StreamsAppendAtTheDestinationAndLeaveTheSourceAtTheirEnd) {
    // Two streams back to back: the second starts where the first left the source.
    std::vector<Sample> samples = Samples();
    std::vector<uint8_t> a = RawDeflate(samples[4].data, 1, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> b = RawDeflate(samples[5].data, 9, Z_DEFAULT_STRATEGY);
    TMemoryStream source, dest;
    source.Write(a.data(), static_cast<int32_t>(a.size()));
    source.Write(b.data(), static_cast<int32_t>(b.size()));
    source.SetPosition(0);
    EXPECT_EQ(Inflate(&source, &dest, nullptr), ZlibCrc(samples[4].data));
    // Input read ahead but not used must be given back, or the next call would begin inside the
    // second stream.
    EXPECT_EQ(source.Position(), static_cast<int64_t>(a.size()));
    EXPECT_EQ(Inflate(&source, &dest, nullptr), ZlibCrc(samples[5].data));
    EXPECT_EQ(source.Position(), static_cast<int64_t>(a.size() + b.size()));
    std::vector<uint8_t> both = samples[4].data;
    both.insert(both.end(), samples[5].data.begin(), samples[5].data.end());
    EXPECT_EQ(dest.Bytes(), both);
}

} // namespace

#endif
