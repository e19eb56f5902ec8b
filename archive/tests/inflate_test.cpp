#include "archive/codec/inflate.h"

#include "archive/codec/crc32.h"
#include "archive/codec/inflateerrors.h"
#include "archive/codec/outwindow.h"
#include "archive/tests/inflatetestutil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace inflatetest;

namespace {

// Bytes placed after a finished stream, so that reading too far shows in the source position.
const std::vector<uint8_t> kTrailer = {'X', 'Y', 'Z'};

std::vector<uint8_t> WithTrailer(std::vector<uint8_t> v) {
    v.insert(v.end(), kTrailer.begin(), kTrailer.end());
    return v;
}

// The usual CRC-32 form: start from all ones, complement at the end. Empty data gives 0, as the
// complement of the untouched start value.
uint32_t Crc(const std::vector<uint8_t>& v) {
    uint32_t c = 0xFFFFFFFF;
    AbUpdateCRCBuffer(c, v.data(), static_cast<int32_t>(v.size()));
    return ~c;
}

TEST(Inflate, EmptyStoredAndStaticBlocksStopAtTheFinalBlock) {
    // One final stored block of length 0, then bytes that are never read.
    Result r = RunInflate(WithTrailer({0x01, 0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(r.checksum, 0u);
    // The three header bits fill up one byte with padding, and the length and its complement take
    // four more.
    EXPECT_EQ(r.sourcePosition, 5);

    // A final static block with only the end-of-block code: 10 bits, so 2 bytes consumed.
    BitWriter w;
    // A block starts with the final bit, then the type in two bits: 0 stored, 1 static, 2 dynamic.
    // The streams below all follow this pattern.
    w.Put(1, 1);
    w.Put(1, 2);
    w.PutFixedLiteral(256);
    r = RunInflate(WithTrailer(w.Bytes()));
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(r.sourcePosition, 2);
}

TEST(Inflate, StoredThenStaticContinuesAfterTheAlignedCopy) {
    BitWriter w;
    w.Put(0, 1);
    w.Put(0, 2);
    // Stored data begins on a byte boundary with its length 3 and the complement FFFC, low bytes
    // first.
    w.PutBytes({3, 0, 0xFC, 0xFF, 'a', 'b', 'c'});
    w.Put(1, 1);
    w.Put(1, 2);
    w.PutFixedLiteral('d');
    w.PutFixedLiteral(258); // length 4
    // Four bytes back from the end of "abcd" is the "a" of the stored block, so the match reaches
    // across the block border. It only works if both kinds of block write to the same window.
    w.PutFixedDistance(3);  // distance 4
    w.PutFixedLiteral(256);
    Result r = RunInflate(w.Bytes());
    EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "abcdabcd");
    EXPECT_EQ(r.checksum, Crc(r.output));
}

// Literal 'a', then a match of symbol 285 at distance 1.
std::vector<uint8_t> Symbol285Stream(bool deflate64) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    w.PutFixedLiteral('a');
    w.PutFixedLiteral(285);
    // In deflate64, symbol 285 has base length 3 and 16 extra bits, so FFFF gives 3 + 65535 =
    // 65538. In plain deflate it means 258 and has no extra bits, and writing them would shift
    // everything that follows.
    if (deflate64) w.Put(0xFFFF, 16);
    // Distance 1 is shorter than the length, so the match copies bytes it has just written and
    // turns one letter into a run.
    w.PutFixedDistance(0);
    w.PutFixedLiteral(256);
    return w.Bytes();
}

TEST(Inflate, LengthSymbol285InBothModes) {
    Result plain = RunInflate(Symbol285Stream(false));
    EXPECT_EQ(plain.output, std::vector<uint8_t>(259, 'a'));
    Result d64 = Run64(Symbol285Stream(true));
    EXPECT_EQ(d64.output, std::vector<uint8_t>(1 + 65538, 'a'));
    EXPECT_EQ(d64.checksum, Crc(d64.output));
}

TEST(Inflate, TwoMaximalDeflate64MatchesJustBelowTheWritePoint) {
    // Stored blocks fill the window to 1 byte below the write point; then two matches of
    // 65538 bytes in a row, more than the room past the write point.
    BitWriter w;
    std::vector<uint8_t> expect;
    // A stored block's length field has 16 bits, so the filling is split into blocks of at most
    // 65535 bytes.
    for (uint32_t left = TAbDfOutputWindow::WritePointFor(true) - 1; left > 0;) {
        uint32_t len = left < 65535 ? left : 65535;
        left -= len;
        w.Put(0, 1);
        w.Put(0, 2);
        std::vector<uint8_t> b = {uint8_t(len), uint8_t(len >> 8), uint8_t(~len),
                                  uint8_t(~len >> 8)};
        // The pattern repeats after 241 bytes, not after a power of two, so a copy from a position
        // wrong by a window or buffer size gives different bytes.
        for (uint32_t i = 0; i < len; ++i) b.push_back(static_cast<uint8_t>(i * 13 % 241));
        expect.insert(expect.end(), b.begin() + 4, b.end());
        w.PutBytes(b);
    }
    w.Put(1, 1);
    w.Put(1, 2);
    for (int i = 0; i < 2; ++i) {
        w.PutFixedLiteral(285);
        w.Put(0xFFFF, 16);
        w.PutFixedDistance(29); // 24577 + 13 bits
        // The distance is 24577 + 8191 = 32768, the furthest that symbol 29 can express.
        w.Put(8191, 13);
        // The expected bytes are appended one at a time, because the match is longer than its
        // distance and its second half repeats bytes that its first half produced.
        for (int k = 0; k < 65538; ++k) expect.push_back(expect[expect.size() - 32768]);
    }
    // A literal after the two matches checks that the write position is still right once the
    // window has moved.
    w.PutFixedLiteral('z');
    expect.push_back('z');
    w.PutFixedLiteral(256);
    Result r = Run64(w.Bytes());
    ASSERT_EQ(r.output.size(), expect.size());
    EXPECT_EQ(r.output, expect);
    EXPECT_EQ(r.checksum, Crc(expect));
}

// A stored block of 65535 bytes, then a static block with the given distance symbol.
std::vector<uint8_t> FarDistanceStream(int distanceSymbol, uint32_t extra) {
    BitWriter w;
    w.Put(0, 1);
    w.Put(0, 2);
    // Length FFFF with complement 0000, the largest stored block there is. It supplies the history
    // that the far distances need.
    std::vector<uint8_t> b = {0xFF, 0xFF, 0x00, 0x00};
    for (int i = 0; i < 65535; ++i) b.push_back(static_cast<uint8_t>(i * 7 % 251));
    w.PutBytes(b);
    w.Put(1, 1);
    w.Put(1, 2);
    w.PutFixedLiteral(257); // length 3
    w.PutFixedDistance(distanceSymbol);
    // Symbols 30 and 31 take 14 extra bits, which reach from 32769 to 49152 and from 49153 to
    // 65536.
    w.Put(extra, 14);
    w.PutFixedLiteral(256);
    return w.Bytes();
}

TEST(Inflate, Deflate64DistanceSymbols30And31) {
    struct {
        int symbol;
        uint32_t extra, distance;
    } cases[] = {{30, 0, 32769}, {31, 0, 49153}, {31, 16382, 65535}, {30, 16383, 49152}};
    for (const auto& c : cases) {
        Result r = Run64(FarDistanceStream(c.symbol, c.extra));
        // 65535 stored bytes and a match of length 3. At distance 65535 the match copies the bytes
        // at index 0, 1 and 2.
        ASSERT_EQ(r.output.size(), 65538u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.output[65535 + i], r.output[65535 + i - c.distance]) << c.distance;
        // The same bytes are then decoded as plain deflate, where the distance symbols end at 29.
        EXPECT_EQ(ErrorOf(FarDistanceStream(c.symbol, c.extra)),
                  Cause("decoded an invalid distance symbol: greater than 29 [DecodeData]"));
    }
    // One byte further than the output so far.
    EXPECT_EQ(ErrorOf(FarDistanceStream(31, 16383), true),
              Cause("distance is further back than the output so far "
                    "[TAbDfOutputWindow.AddLenDist]"));
}

// Dynamic block whose literal/length code has 'A', end of block and length 3 (all length 2)
// and whose distance code has one code, '0', for distance 1.
std::vector<uint8_t> SmallDynamicStream(int hdist, bool validDistance) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    std::vector<int> cl(19, 0);
    // Four code-length symbols of two bits each make a complete code: 0 and 1 for single lengths,
    // 2 for the literal codes and 18 for runs of zeros.
    cl[1] = cl[2] = cl[18] = cl[0] = 2;
    // Symbol 18 stands for 11 zeros plus its extra value. 65 zeros lead up to 'A', then 138 + 52
    // zeros lead from 66 to 255, and the two lengths of 2 go to 256 and 257. That makes 258
    // literal lengths, and the last 1 belongs to distance symbol 0.
    std::vector<LengthSymbol> seq = {{18, 54}, {2, 0}, {18, 127}, {18, 41}, {2, 0}, {2, 0}, {1, 0}};
    for (int i = 1; i < hdist; ++i) seq.push_back({0, 0});
    PutDynamicHeader(w, 258, hdist, cl, seq);
    // Codes of equal length are numbered in symbol order: 'A' is 00, end of block 01 and length 3
    // is 10.
    w.PutCode(0, 2); // 'A'
    w.PutCode(2, 2); // length 3
    w.PutCode(validDistance ? 0 : 1, 1);
    w.PutCode(1, 2); // end of block
    return w.Bytes();
}

TEST(Inflate, DynamicBlockAndItsDistanceCount) {
    EXPECT_EQ(RunInflate(SmallDynamicStream(1, true)).output, std::vector<uint8_t>(4, 'A'));
    // All 32 distance symbols may be declared in deflate64, while plain deflate already refuses
    // 31.
    EXPECT_EQ(Run64(SmallDynamicStream(32, true)).output, std::vector<uint8_t>(4, 'A'));
    EXPECT_EQ(ErrorOf(SmallDynamicStream(31, true)),
              Cause("count of distance codes in dynamic block is greater than 30 "
                    "[InflateDynamicBlock]"));
    // A distance code that the tree does not have.
    EXPECT_EQ(ErrorOf(SmallDynamicStream(1, false)),
              Cause("decoded an invalid distance symbol: greater than 29 [DecodeData]"));
    // In deflate64 mode the same missing code is reported by the bit reader's check of its count,
    // so the expected text depends on the mode.
    EXPECT_EQ(ErrorOf(SmallDynamicStream(1, false), true),
              Cause("count of bits must be between 1 and 32 inclusive "
                    "[TAbDfInBitStream.DiscardBits]"));
}

// Code lengths 256 zeros, then length 1 for end of block (and for 257 when withMatch),
// then a run of 138 zeros that goes past HLIT + HDIST.
std::vector<uint8_t> OverrunningLengthsStream(bool deflate64, bool withMatch) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    std::vector<int> cl(19, 0);
    cl[1] = cl[18] = 1;
    // The runs are 11 + 127 = 138 and 11 + 107 = 118 zeros, together the 256 literals.
    std::vector<LengthSymbol> seq = {{18, 127}, {18, 107}, {1, 0}};
    if (withMatch) seq.push_back({1, 0});
    // After 257 or 258 lengths, another 138 go well past the 316 that plain deflate declares here
    // (286 + 30) and the 318 of deflate64 (286 + 32).
    seq.push_back({18, 127});
    PutDynamicHeader(w, 286, deflate64 ? 32 : 30, cl, seq);
    // Without the match, end of block is the only literal code and is written as 0. With it, 256
    // has code 0 and 257 has code 1, so the 1 asks for a match of length 3.
    w.PutCode(withMatch ? 1 : 0, 1);
    if (withMatch) w.Put(0, 8);
    return w.Bytes();
}

TEST(Inflate, CodeLengthRunsPastTheEndAreDropped) {
    for (bool d64 : {false, true}) {
        // Dropping the surplus is expected to be silent: the empty text means that decoding ended
        // without an error.
        EXPECT_EQ(ErrorOf(OverrunningLengthsStream(d64, false), d64), "");
        // All distance lengths are then 0: a match has nothing to decode its distance with.
        EXPECT_EQ(ErrorOf(OverrunningLengthsStream(d64, true), d64),
                  Cause("decoded a length, but the block has no distance codes [DecodeData]"));
    }
}

TEST(Inflate, HandMadeFaultsEndWithTheirCause) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        std::string cause;
    };
    std::vector<Case> cases;
    auto header = [](BitWriter& w, int type) {
        w.Put(1, 1);
        w.Put(static_cast<uint32_t>(type), 2);
    };
    {
        BitWriter w;
        header(w, 3);
        cases.push_back(
            {"block type 3", w.Bytes(), "starting new block, but invalid block type [Inflate]"});
    }
    cases.push_back({"NLEN",
                     {0x01, 0x05, 0x00, 0xFA, 0xFE, 1, 2, 3, 4, 5},
                     "invalid stored block (length and NOT length do not match) "
                     "[InflateStoredBlock]"});
    {
        BitWriter w;
        header(w, 2);
        w.Put(30, 5); // HLIT 287
        w.Put(0, 9);
        w.Put(0, 32);
        cases.push_back({"HLIT", w.Bytes(),
                         "count of literal codes in dynamic block is greater than 286 "
                         "[InflateDynamicBlock]"});
    }
    // The code-length faults, also with input behind them: the lengths are read in bulk while
    // the buffer holds a word past them, symbol by symbol near its end.
    for (size_t tail : {size_t(0), size_t(64)}) {
        BitWriter w;
        header(w, 2);
        std::vector<int> cl(19, 0);
        cl[16] = cl[0] = 1;
        PutDynamicHeader(w, 257, 1, cl, {{16, 0}});
        std::vector<uint8_t> bytes = w.Bytes();
        bytes.resize(bytes.size() + tail);
        cases.push_back({"repeat first", bytes,
                         "repeat of the previous code length before any length "
                         "{ReadLitDistCodeLengths}"});
    }
    {
        BitWriter w;
        header(w, 2);
        std::vector<int> cl(19, 0);
        cl[0] = cl[1] = cl[2] = 1;
        PutDynamicHeader(w, 257, 1, cl, {});
        w.Put(0, 32);
        cases.push_back({"over-subscribed code-length code", w.Bytes(),
                         "the code lengths are over-subscribed [TAbDfDecodeHuffmanTree.Build]"});
    }
    {
        // Literal/length lengths: 257 symbols of length 1 (17 zeros cannot fit them).
        BitWriter w;
        header(w, 2);
        std::vector<int> cl(19, 0);
        cl[1] = cl[16] = cl[0] = 2;
        std::vector<LengthSymbol> seq = {{1, 0}, {1, 0}, {1, 0}, {0, 0}};
        for (int i = 4; i < 258; ++i) seq.push_back({0, 0});
        PutDynamicHeader(w, 257, 1, cl, seq);
        w.Put(0, 32);
        cases.push_back({"over-subscribed literal code", w.Bytes(),
                         "the code lengths are over-subscribed [TAbDfDecodeHuffmanTree.Build]"});
    }
    for (size_t tail : {size_t(0), size_t(64)}) {
        // Two lengths, then a code no code-length symbol has.
        BitWriter w;
        header(w, 2);
        std::vector<int> cl(19, 0);
        cl[0] = cl[1] = 2;
        PutDynamicHeader(w, 257, 1, cl, {{1, 0}, {0, 0}});
        w.PutCode(3, 2);
        w.Put(0, 32);
        std::vector<uint8_t> bytes = w.Bytes();
        bytes.resize(bytes.size() + tail);
        cases.push_back({"unused code-length code", bytes,
                         "decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}"});
    }
    {
        BitWriter w;
        header(w, 1);
        w.PutFixedLiteral(286);
        w.Put(0, 32);
        cases.push_back({"length symbol 286", w.Bytes(),
                         "decoded an invalid length symbol: greater than 285 [DecodeData]"});
    }
    {
        BitWriter w;
        header(w, 1);
        w.PutFixedLiteral('a');
        w.PutFixedLiteral(257);
        w.PutFixedDistance(1); // distance 2 after one byte
        w.PutFixedLiteral(256);
        cases.push_back({"distance before the output", w.Bytes(),
                         "distance is further back than the output so far "
                         "[TAbDfOutputWindow.AddLenDist]"});
    }
    cases.push_back({"empty input",
                     {},
                     "no more compressed data in stream "
                     "[TAbDfInBitStream.ReadBit]"});
    cases.push_back({"stored block cut short",
                     {0x01, 0x05, 0x00, 0xFA, 0xFF, 1, 2},
                     "no more compressed data in stream [TAbDfInBitStream.ReadBuffer]"});
    // The zero bytes that complete the last word are not data, as bytes or as bits.
    cases.push_back({"stored byte in the padding",
                     {0x01, 0x02, 0x00, 0xFD, 0xFF, 'a'},
                     "no more compressed data in stream [TAbDfInBitStream.ReadBuffer]"});
    cases.push_back({"end-of-block code in the padding",
                     {0x03},
                     "no more compressed data in stream [TAbDfInBitStream.DiscardBits]"});
    for (const Case& c : cases)
        for (bool d64 : {false, true}) {
            std::string got;
            try {
                d64 ? Run64(c.stream) : RunInflate(c.stream);
            } catch (const EAbInflateError& e) {
                got = e.Message();
            }
            EXPECT_EQ(got, Cause(c.cause)) << c.what << (d64 ? " (deflate64)" : "");
        }
}

// Where the data runs out is found the same wherever the source's bytes end up in the input
// buffer: read in place (a memory stream), in one read, or a few bytes at a time.
// What Inflate makes of in from source, under a partial-output limit if any: the output and
// the error's message.
std::pair<std::vector<uint8_t>, std::string>
DecodeFrom(TMemoryStream& source, const std::vector<uint8_t>& in, int32_t stopAfter = 0) {
    if (!in.empty()) source.Write(in.data(), static_cast<int32_t>(in.size()));
    source.SetPosition(0);
    TMemoryStream dest;
    TAbDeflateHelper h;
    h.StopAfter = stopAfter;
    std::string error;
    try {
        Inflate(&source, &dest, &h);
    } catch (const EAbInflateError& e) {
        error = e.Message();
    }
    return std::make_pair(dest.Bytes(), error);
}

TEST(Inflate, RunningOutOfDataIsFoundAlikeFromEverySource) {
    // Stored blocks of odd lengths, none final, then a static block with a match.
    BitWriter w;
    for (int i = 0; i < 3; ++i) {
        w.Put(0, 1);
        w.Put(0, 2);
        w.PutBytes({2, 0, 0xFD, 0xFF, 'a', static_cast<uint8_t>('b' + i)});
    }
    w.Put(1, 1);
    w.Put(1, 2);
    w.PutFixedLiteral('c');
    w.PutFixedLiteral(258);
    w.PutFixedDistance(3);
    w.PutFixedLiteral(256);
    const std::vector<uint8_t> whole = w.Bytes();
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::vector<uint8_t> in(whole.begin(), whole.begin() + cut);
        TMemoryStream lending;
        TCopyingStream copying;
        TTrickleStream trickling(3);
        const auto a = DecodeFrom(lending, in);
        EXPECT_EQ(a, DecodeFrom(copying, in)) << cut;
        EXPECT_EQ(a, DecodeFrom(trickling, in)) << cut;
        EXPECT_EQ(a.second.empty(), cut == whole.size()) << cut << ": " << a.second;
    }
}

// A corrupt stream (found by the fuzzer) whose code lengths are read in bulk up to the last
// byte the source lends: the word-wise state after the run lay past the bytes held, and the
// next refill wrote before its buffer. Every source, and the symbol-wise path under a
// partial-output limit, must end it the same way.
TEST(Inflate, CodeLengthsReadUpToTheLastLentByteLeaveTheStreamWithinIt) {
    const std::vector<uint8_t> in = {0xB4, 0x27, 0x00, 0xE3, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFA, 0x7F};
    TMemoryStream lending;
    const auto expected = DecodeFrom(lending, in);
    EXPECT_FALSE(expected.second.empty());
    for (int32_t stopAfter : {0, TAbDfOutputWindow::WritePointFor(false) - 1}) {
        TMemoryStream lent;
        TCopyingStream copying;
        TTrickleStream trickling(3);
        EXPECT_EQ(DecodeFrom(lent, in, stopAfter), expected) << stopAfter;
        EXPECT_EQ(DecodeFrom(copying, in, stopAfter), expected) << stopAfter;
        EXPECT_EQ(DecodeFrom(trickling, in, stopAfter), expected) << stopAfter;
    }
}

TEST(Inflate, StreamWithoutFinalBlockRunsOutOfData) {
    // Past the end the padding reads as zero bits: here a stored block whose header is missing.
    BitWriter w;
    w.Put(0, 1);
    w.Put(1, 2);
    w.PutFixedLiteral('a');
    w.PutFixedLiteral(256);
    // The block takes 3 + 8 + 7 = 18 bits. The zero bits after it read as the header of a
    // non-final stored block, and the failure comes when its length is fetched.
    EXPECT_EQ(ErrorOf(w.Bytes()),
              Cause("no more compressed data in stream [TAbDfInBitStream.ReadBuffer]"));
}

TEST(Inflate, SourceIsLeftAfterTheLastConsumedByteNotThePadding) {
    // 2 + 3 bytes with a stored block in the middle: lengths not multiples of 4.
    for (size_t lead : {0, 1, 2, 3, 5}) {
        BitWriter w;
        w.Put(0, 1);
        w.Put(0, 2);
        w.PutBytes({2, 0, 0xFD, 0xFF, 'h', 'i'});
        w.Put(1, 1);
        w.Put(1, 2);
        w.PutFixedLiteral('!');
        w.PutFixedLiteral(256);
        std::vector<uint8_t> stream(lead, 0xAA);
        stream.insert(stream.end(), w.Bytes().begin(), w.Bytes().end());
        size_t end = stream.size();
        for (size_t extra : {0, 1, 7}) {
            std::vector<uint8_t> in = stream;
            in.insert(in.end(), extra, 0x55);
            TAbDeflateHelper h;
            // The run starts at lead, so the source position counts the leading bytes and
            // InputCount does not.
            Result r = RunInflate(in, &h, lead);
            EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "hi!");
            EXPECT_EQ(r.sourcePosition, static_cast<int64_t>(end));
            EXPECT_EQ(h.InputCount, static_cast<int32_t>(end - lead));
            EXPECT_EQ(h.OutputCount, 3);
        }
    }
}

// Many literals, then long matches: enough output for several slides.
std::vector<uint8_t> LongStaticStream(std::vector<uint8_t>* expect) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    expect->clear();
    for (int i = 0; i < 1000; ++i) {
        // Values from 0 to 199 use both the 8-bit codes of the static table and the 9-bit ones,
        // which begin at 144.
        int c = (i * 37) % 200;
        w.PutFixedLiteral(c);
        expect->push_back(static_cast<uint8_t>(c));
    }
    for (int i = 0; i < 2000; ++i) {
        // The length is 227 + 31 = 258, written with symbol 284 and extra bits instead of 285.
        w.PutFixedLiteral(284); // 227 + 5 bits
        w.Put(31, 5);
        w.PutFixedDistance(19); // 769 + 8 bits
        // Distances run from 769 to 968, so even the first match stays within the 1000 literals
        // before it. All matches together make 516000 bytes.
        w.Put(i % 200, 8);
        uint32_t dist = 769 + i % 200;
        for (int k = 0; k < 258; ++k) expect->push_back((*expect)[expect->size() - dist]);
    }
    w.PutFixedLiteral(256);
    return w.Bytes();
}

TEST(Inflate, TestOnlyModeCountsAndChecksEverythingButWritesNothing) {
    std::vector<uint8_t> expect;
    std::vector<uint8_t> stream = LongStaticStream(&expect);
    Result full = RunInflate(stream);
    // The full run is checked first because the runs below are compared with its checksum or with
    // the same expected bytes.
    ASSERT_EQ(full.output, expect);
    EXPECT_EQ(full.checksum, Crc(expect));

    TAbDeflateHelper h;
    h.dhSetOptions(dfc_TestOnly);
    Result test = RunInflate(stream, &h);
    // Nothing is written, yet the checksum and OutputCount have to be those of the full run. That
    // is what makes the mode usable for testing an entry.
    EXPECT_TRUE(test.output.empty());
    EXPECT_EQ(test.checksum, full.checksum);
    EXPECT_EQ(h.OutputCount, static_cast<int32_t>(expect.size()));

    h.dhSetOptions(dfc_UseAdler32);
    Result adler = RunInflate(stream, &h);
    // An Adler-32 sum starts at 1, unlike the CRC, and is not complemented at the end.
    uint32_t a = 1;
    AbUpdateAdlerBuffer(a, expect.data(), static_cast<int32_t>(expect.size()));
    EXPECT_EQ(adler.checksum, a);
}

TEST(Inflate, PartialOutputStopsAfterTheAddThatReachesTheLimit) {
    std::vector<uint8_t> expect;
    std::vector<uint8_t> stream = LongStaticStream(&expect);
    for (int32_t limit : {1, 100, 999, 1000, 1001, 1100}) {
        TAbDeflateHelper h;
        h.StopAfter = limit;
        Result r = RunInflate(stream, &h);
        // A partial run reports 0 as its checksum, as the bytes produced are not the whole entry.
        // Callers must not compare it with a stored CRC.
        EXPECT_EQ(r.checksum, 0u);
        // Literals end exactly at the limit, a match of 258 may pass it.
        size_t want = limit <= 1000 ? size_t(limit) : 1000 + ((limit - 1000 + 257) / 258) * 258;
        // The limit is tested after each literal or match. 999 and 1000 fall among the literals
        // and are met exactly, while 1001 and 1100 both let one match finish and give 1258.
        ASSERT_EQ(r.output.size(), want) << limit;
        EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), expect.begin()));
    }
    // A stored block is not cut.
    TAbDeflateHelper h;
    h.StopAfter = 2;
    Result r = RunInflate({0x01, 0x05, 0x00, 0xFA, 0xFF, 1, 2, 3, 4, 5}, &h);
    // The limit of 2 is passed by the whole block, so a caller has to be ready for more bytes than
    // it asked for.
    EXPECT_EQ(r.output.size(), 5u);
}

TEST(Inflate, ProgressAbortEndsQuietlyWithWhatWasProduced) {
    std::vector<uint8_t> expect;
    std::vector<uint8_t> stream = LongStaticStream(&expect);
    std::vector<int32_t> seen;
    TAbDeflateHelper h;
    h.InputSize = -1;
    h.dhSetOnProgressStep([&](int32_t p) { seen.push_back(p); });
    RunInflate(stream, &h);
    ASSERT_EQ(seen.size(), 1u); // the whole stream fits the first refill
    EXPECT_EQ(seen[0], 100);

    // Half the size makes 200%: the percentage is not capped.
    h.InputSize = static_cast<int32_t>(stream.size() / 2);
    seen.clear();
    RunInflate(stream, &h);
    // The halved size is rounded down, so the share is about 200%, and 199 leaves room for
    // rounding. Using at() makes a missing progress step fail the test instead of reading an empty
    // vector.
    EXPECT_GE(seen.at(0), 199);

    // Aborted once output exists: what was produced is kept, no checksum is given. Stored
    // blocks of 60000 bytes take several refills of the input.
    std::vector<uint8_t> plain, stored;
    for (int block = 0; block < 4; ++block) {
        // A single byte holds the final bit, the type 0 and the padding. Only the last of the four
        // blocks is marked final.
        stored.push_back(block == 3 ? 1 : 0);
        stored.insert(stored.end(), {0x60, 0xEA, 0x9F, 0x15}); // 60000 and its complement
        // Adding the block number makes the blocks differ, so a lost or repeated block shows in
        // the comparison.
        for (int i = 0; i < 60000; ++i) plain.push_back(static_cast<uint8_t>(i * 7 + block));
        stored.insert(stored.end(), plain.end() - 60000, plain.end());
    }
    int calls = 0;
    // The helper is used again, so the size set for the 200% run has to be taken back.
    h.InputSize = -1;
    h.dhSetOnProgressStep([&](int32_t) {
        // The third step throws from inside the callback. RunInflate returns normally all the
        // same, so EAbAbortProgress ends the run without reaching the caller.
        if (++calls == 3) throw EAbAbortProgress();
    });
    Result r = RunInflate(stored, &h);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(r.checksum, 0u);
    ASSERT_FALSE(r.output.empty());
    // Together with the check above, this shows that the abort came in the middle, with some of
    // the 240000 bytes written but not all.
    ASSERT_LT(r.output.size(), plain.size());
    EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), plain.begin()));
}

TEST(Inflate, LogFileGetsItsLinesAndTheInternalCause) {
    std::string name = ::testing::TempDir() + "inflate_test.log";
    TAbDeflateHelper h;
    h.dhSetLogFile(name);
    // The low three bits of 07 are a final bit and block type 3, so decoding fails at once and the
    // log stays short.
    EXPECT_THROW(RunInflate({0x07}, &h), EAbInflateError);
    TMemoryStream log;
    log.LoadFromFile(name);
    // The log is read after the failure, while the helper still exists, so its lines must have
    // reached the file by then. The whole content is compared, line ends included.
    EXPECT_EQ(std::string(log.Bytes().begin(), log.Bytes().end()),
              "INFLATING STREAM...\r\nNeed to recompile the app with UseLogging turned on\r\n"
              "Internal exception raised: starting new block, but invalid block type "
              "[Inflate]\r\n");
    std::remove(name.c_str());
}

// A missing source or destination raises EAssertionFailed, not an EAbInflateError, so code that
// handles damaged data does not swallow it. Each stream is left out in turn.
TEST(Inflate, MissingStreamsAreProgrammingErrors) {
    TMemoryStream s;
    EXPECT_THROW(Inflate(nullptr, &s, nullptr), EAssertionFailed);
    EXPECT_THROW(Inflate(&s, nullptr, nullptr), EAssertionFailed);
}

} // namespace
