#include "archive/codec/inflate.h"

#include "archive/codec/dfhuffman.h"
#include "archive/codec/inbitstream.h"
#include "archive/codec/inflateerrors.h"
#include "archive/codec/logger.h"
#include "archive/codec/outwindow.h"
#include "archive/codec/zipcrypt.h"
#include "classlib/exceptions.h"

#include <cstring>
#include <memory>

namespace {

constexpr int MaxLitDistCodes = 286 + 32;

[[noreturn]] void Fail(const char* cause) {
    throw EAbInternalInflateError(cause);
}

const char* const kBadLengthSymbol =
    "decoded an invalid length symbol: greater than 285 [DecodeData]";
const char* const kBadDistSymbol =
    "decoded an invalid distance symbol: greater than 29 [DecodeData]";
const char* const kNoDistanceCodes =
    "decoded a length, but the block has no distance codes [DecodeData]";
const char* const kBadDiscard =
    "count of bits must be between 1 and 32 inclusive [TAbDfInBitStream.DiscardBits]";

// Trees of dynamic blocks; their tables are rebuilt in place block after block.
struct DynamicTrees {
    TAbDfDecodeHuffmanTree codeLengths{19, 7, huDecoding};
    TAbDfDecodeHuffmanTree literals{286, 15, huDecoding};
    TAbDfDecodeHuffmanTree distances{32, 15, huDecoding};
    TAbDfFastTable fastLiterals, fastDistances;
    uint8_t lengths[MaxLitDistCodes];
};

inline void CopyWord16(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, 16);
}
inline void CopyWord8(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, 8);
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// The fast loop's bounds. Each is a sum over what one pass of the loop may do; when the loop
// changes (more symbols per refill, another refill, wider copies), update these sums, the
// static_asserts below them, and TAbDfOutputWindow::CopySlack.
namespace fast {
// A refill loads 8 bytes at ip and moves ip by at most 7 of them; it leaves at least 56 bits.
constexpr int LoadBytes = 8;
constexpr int RefillAdvance = 7;
constexpr unsigned RefillMinBits = 56;
// Code lengths and extra bits at their longest (deflate64: 16 extra length bits).
constexpr unsigned MaxCodeBits = 15;
constexpr unsigned MaxLengthExtra = 16;
constexpr unsigned MaxDistanceExtra = 14;
// One pass refills at most three times: before its first symbol, when a match follows up to
// two literals, and before the distance. The first two loads are at most 7 bytes apart, as are
// the last two, so the input it reads lies within
constexpr int InputBytesRead = 2 * RefillAdvance + LoadBytes; // = 22
// of ip at its start: the margin of buffered input the loop keeps, rounded up to a word.
constexpr ptrdiff_t Margin = 24;
static_assert(Margin >= InputBytesRead);
// Up to three literals from one refill.
constexpr int LiteralsPerRefill = 3;
static_assert(LiteralsPerRefill * MaxCodeBits <= RefillMinBits);
// A length code with its extra bits from a fresh refill (or from one that has just decoded
// two literals: that path refills again). Fast-table entries count both in 5 bits.
static_assert(MaxCodeBits + MaxLengthExtra <= RefillMinBits);
static_assert(MaxCodeBits + MaxLengthExtra <= 31);
// The distance refill threshold: a distance code with its extra bits fits.
constexpr unsigned DistanceBits = 32;
static_assert(MaxCodeBits + MaxDistanceExtra <= DistanceBits);
// Output written past the write point checked at the top of a pass: two literals before a
// match, and the match copies' overrun past the match's end, which itself lies within the
// window's room for the longest match. A copy of distance 16 or more stores two 16-byte words
// before it looks at the length, so a match of the shortest length (3) is overrun by 29 bytes;
// the 8-byte copies (distances 1 and 8 to 15) overrun less.
constexpr int32_t LiteralsBeforeMatch = LiteralsPerRefill - 1;
constexpr int32_t CopyWord = 16;
constexpr int32_t MinMatch = 3;
constexpr int32_t CopyOverrun = 2 * CopyWord - MinMatch; // = 29
static_assert(2 * 8 - MinMatch <= CopyOverrun && 8 - 1 <= CopyOverrun);
static_assert(TAbDfOutputWindow::CopySlack >= LiteralsBeforeMatch + CopyOverrun);
} // namespace fast

// The common case without per-symbol calls: while at least fast::Margin bytes of buffered
// input remain (so the bit-wise reader would neither refill nor run dry) and no partial-output
// limit is set. Decodes through the fast tables straight into the output window. Returns true
// at the end of the block, false when the input margin runs out.
bool DecodeFast(TAbDfInBitStream& in, TAbDfOutputWindow& out, const TAbDfFastTable& L,
                const TAbDfFastTable& D, bool haveDistances, bool deflate64) {
    using namespace AbDfFast;
    TAbDfInBitStream::Bulk b = in.BeginBulk();
    const uint8_t* const inEnd = b.end;
    if (inEnd - b.in < fast::Margin) {
        in.EndBulk(b);
        return false;
    }
    const uint8_t* const inLimit = inEnd - fast::Margin;
    const uint32_t* const lit = L.Entries();
    const uint32_t litMask = L.Mask();
    // Locals, not members: stores into the window may alias anything, so the compiler would
    // reload members after each one.
    const uint32_t* const dist = D.Entries();
    const uint32_t distMask = D.Mask();
    uint8_t* const window = out.Buffer();
    const int32_t writePoint = out.WritePoint();
    int32_t pos = out.Current();
    const uint8_t* ip = b.in;
    uint64_t bits = b.bits;
    unsigned count = b.count;
    const char* failure = nullptr;
    bool endOfBlock = false;

    auto refill = [&] {
        bits |= Load64(ip) << count;
        ip += (63 - count) >> 3;
        count |= 56;
    };
    auto consume = [&](uint32_t e) {
        bits >>= Bits(e);
        count -= Bits(e);
    };

    for (;;) {
        if (pos >= writePoint) {
            out.Current() = pos;
            in.EndBulk({ip, inEnd, bits, count});
            while (out.Current() >= writePoint) out.swWriteToStream(false);
            b = in.BeginBulk();
            ip = b.in;
            bits = b.bits;
            count = b.count;
            pos = out.Current();
        }
        if (ip > inLimit) break;
        refill();
        uint32_t e = lit[bits & litMask];
        if (e & Literal) {
            // A run of literals: each entry is looked up while the last byte is stored.
            consume(e);
            window[pos++] = static_cast<uint8_t>(Value(e));
            e = lit[bits & litMask];
            if (e & Literal) {
                consume(e);
                window[pos++] = static_cast<uint8_t>(Value(e));
                e = lit[bits & litMask];
                if (e & Literal) {
                    consume(e);
                    window[pos++] = static_cast<uint8_t>(Value(e));
                    continue;
                }
            }
            // Topping up adds bits above the ones just looked up, so e stays valid.
            refill();
        }
        if (e & Link) {
            e = L.Follow(e, bits);
            if (e & Literal) {
                consume(e);
                window[pos++] = static_cast<uint8_t>(Value(e));
                continue;
            }
        }
        if (e & (EndOfBlock | Invalid)) {
            if (e & Invalid) {
                failure = kBadLengthSymbol;
            } else {
                consume(e);
                endOfBlock = true;
            }
            break;
        }
        const uint32_t length = Value(e) + Extra(e, bits);
        consume(e);
        if (!haveDistances) {
            failure = kNoDistanceCodes;
            break;
        }
        if (count < fast::DistanceBits) refill();
        e = dist[bits & distMask];
        if (e & Link) e = D.Follow(e, bits);
        if (e & Invalid) {
            // What the symbol-wise path reports for the same code.
            failure = deflate64 ? kBadDiscard : kBadDistSymbol;
            break;
        }
        const uint32_t distance = Value(e) + Extra(e, bits);
        consume(e);
        if (distance > uint32_t(pos)) {
            in.EndBulk({ip, inEnd, bits, count});
            out.Current() = pos;
            TAbDfOutputWindow::RaiseBadDistance();
        }
        uint8_t* to = window + pos;
        const uint8_t* from = to - distance;
        pos += static_cast<int32_t>(length);
        // Word copies, the first ones whatever the length: they run up to fast::CopyOverrun
        // bytes past the match, into the slack.
        uint8_t* const stop = to + length;
        if (distance >= fast::CopyWord) {
            CopyWord16(to, from);
            CopyWord16(to + 16, from + 16);
            to += 32;
            from += 32;
            while (to < stop) {
                CopyWord16(to, from);
                to += 16;
                from += 16;
            }
        } else if (distance >= 8) {
            CopyWord8(to, from);
            CopyWord8(to + 8, from + 8);
            to += 16;
            from += 16;
            while (to < stop) {
                CopyWord8(to, from);
                to += 8;
                from += 8;
            }
        } else if (distance == 1) {
            const uint64_t v = 0x0101010101010101ull * *from;
            do {
                std::memcpy(to, &v, 8);
                to += 8;
            } while (to < stop);
        } else {
            for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
        }
    }
    out.Current() = pos;
    in.EndBulk({ip, inEnd, bits, count});
    if (failure) Fail(failure);
    return endOfBlock;
}

// One symbol through the bit-wise reader; true at the end of the block.
bool DecodeSlow(TAbDfInBitStream& in, TAbDfOutputWindow& out, const TAbDfDecodeHuffmanTree& T,
                const TAbDfDecodeHuffmanTree& U, bool deflate64) {
    int longest = T.LookupBitLength();
    uint32_t peeked = in.PeekBits(longest + (deflate64 ? 16 : 5));
    uint32_t e = T.Decode(peeked & ((1u << longest) - 1));
    uint32_t sym = AbDfSymbol(e);
    int codeLen = static_cast<int>(AbDfCodeLen(e));
    if (sym < 256) {
        out.AddLiteral(static_cast<uint8_t>(sym));
        in.DiscardBits(codeLen);
        return false;
    }
    if (sym == 256) {
        in.DiscardBits(codeLen);
        return true;
    }
    if (sym > 285) Fail(kBadLengthSymbol);
    int32_t length;
    int extra = static_cast<int>(AbDfExtraBits(e));
    if ((!deflate64 && sym == 285) || extra == 0) {
        length = !deflate64 && sym == 285 ? 258 : dfc_LengthBase[sym - 257];
        in.DiscardBits(codeLen);
    } else {
        length = dfc_LengthBase[sym - 257] +
                 static_cast<int32_t>((peeked >> codeLen) & ((1u << extra) - 1));
        in.DiscardBits(codeLen + extra);
    }
    int dlongest = U.LookupBitLength();
    if (dlongest == 0) Fail(kNoDistanceCodes);
    peeked = in.PeekBits(dlongest + 14);
    e = U.Decode(peeked & ((1u << dlongest) - 1));
    uint32_t q = AbDfSymbol(e);
    if (!deflate64 && q > 29) Fail(kBadDistSymbol);
    int dcode = static_cast<int>(AbDfCodeLen(e)), dextra = static_cast<int>(AbDfExtraBits(e));
    if (dcode + dextra > 32) Fail(kBadDiscard);
    int32_t distance = static_cast<int32_t>(dfc_DistanceBase[q]);
    if (dextra > 0) distance += static_cast<int32_t>((peeked >> dcode) & ((1u << dextra) - 1));
    in.DiscardBits(dcode + dextra);
    out.AddLenDist(length, distance);
    return false;
}

// T and U decode symbol by symbol; L and D are their fast tables.
void DecodeData(TAbDfInBitStream& in, TAbDfOutputWindow& out, const TAbDfDecodeHuffmanTree& T,
                const TAbDfDecodeHuffmanTree& U, const TAbDfFastTable& L, const TAbDfFastTable& D,
                bool deflate64) {
    const bool fast = out.PartSize() == 0;
    const bool haveDistances = U.LookupBitLength() > 0;
    for (;;) {
        if (fast && DecodeFast(in, out, L, D, haveDistances, deflate64)) return;
        if (DecodeSlow(in, out, T, U, deflate64)) return;
    }
}

void InflateStoredBlock(TAbDfInBitStream& in, TAbDfOutputWindow& out) {
    in.AlignToByte();
    uint8_t header[4];
    in.ReadBuffer(header, 4);
    uint32_t len = header[0] | uint32_t(header[1]) << 8;
    uint32_t nlen = header[2] | uint32_t(header[3]) << 8;
    if (nlen != (~len & 0xFFFF))
        Fail("invalid stored block (length and NOT length do not match) [InflateStoredBlock]");
    uint8_t buffer[16384];
    while (len > 0) {
        int32_t n = len < sizeof buffer ? static_cast<int32_t>(len) : int32_t(sizeof buffer);
        in.ReadBuffer(buffer, n);
        out.AddBuffer(buffer, n);
        len -= static_cast<uint32_t>(n);
    }
}

void InflateStaticBlock(TAbDfInBitStream& in, TAbDfOutputWindow& out, bool deflate64) {
    DecodeData(in, out, AbStaticLiteralTree(), AbStaticDistanceTree(),
               AbStaticFastLiterals(deflate64), AbStaticFastDistances(deflate64), deflate64);
}

void ReadLitDistCodeLengths(TAbDfInBitStream& in, const TAbDfDecodeHuffmanTree& tree, int count,
                            uint8_t* lengths) {
    std::memset(lengths, 0, MaxLitDistCodes);
    int longest = tree.LookupBitLength();
    int i = 0;
    while (i < count) {
        uint32_t peeked = in.PeekBits(longest + 7);
        uint32_t e = tree.Decode(peeked & ((1u << longest) - 1));
        uint32_t sym = AbDfSymbol(e);
        int codeLen = static_cast<int>(AbDfCodeLen(e));
        if (sym > 18) Fail("decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}");
        if (codeLen == 0 || codeLen > longest)
            Fail("decoded a code length out of range {ReadLitDistCodeLengths}");
        if (sym <= 15) {
            lengths[i++] = static_cast<uint8_t>(sym);
            in.DiscardBits(codeLen);
            continue;
        }
        int repeat, extra;
        switch (sym) {
        case 16: repeat = 3 + static_cast<int>((peeked >> codeLen) & 3), extra = 2; break;
        case 17: repeat = 3 + static_cast<int>((peeked >> codeLen) & 7), extra = 3; break;
        default: repeat = 11 + static_cast<int>((peeked >> codeLen) & 0x7F), extra = 7; break;
        }
        // Runs past the count are dropped: those lengths are never used.
        int stop = i + repeat < count ? i + repeat : count;
        if (sym == 16) {
            if (i == 0)
                Fail("repeat of the previous code length before any length "
                     "{ReadLitDistCodeLengths}");
            std::memset(lengths + i, lengths[i - 1], static_cast<size_t>(stop - i));
        }
        i += repeat;
        in.DiscardBits(codeLen + extra);
    }
}

void InflateDynamicBlock(TAbDfInBitStream& in, TAbDfOutputWindow& out, bool deflate64,
                         DynamicTrees& trees) {
    int hlit = static_cast<int>(in.ReadBits(5)) + 257;
    int hdist = static_cast<int>(in.ReadBits(5)) + 1;
    int hclen = static_cast<int>(in.ReadBits(4)) + 4;
    if (hlit > 286)
        Fail("count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]");
    if (!deflate64 && hdist > 30)
        Fail("count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]");
    uint8_t codeLengthLengths[19] = {};
    for (int i = 0; i < hclen; ++i)
        codeLengthLengths[dfc_CodeLengthIndex[i]] = static_cast<uint8_t>(in.ReadBits(3));
    trees.codeLengths.Build(codeLengthLengths, 0, 19, nullptr, 0);
    ReadLitDistCodeLengths(in, trees.codeLengths, hlit + hdist, trees.lengths);
    trees.literals.Build(trees.lengths, 0, hlit, dfc_LitExtraBits, 257);
    trees.distances.Build(trees.lengths, hlit, hdist, dfc_DistExtraBits, 0);
    if (out.PartSize() == 0) {
        trees.fastLiterals.Build(trees.literals, TAbDfFastTable::Literals, deflate64);
        trees.fastDistances.Build(trees.distances, TAbDfFastTable::Distances, deflate64);
    }
    DecodeData(in, out, trees.literals, trees.distances, trees.fastLiterals, trees.fastDistances,
               deflate64);
}

} // namespace

uint32_t Inflate(TStream* Source, TStream* Dest, TAbDeflateHelper* Settings) {
    Assert(Source != nullptr, "Deflate: aSource stream cannot be nil");
    Assert(Dest != nullptr, "Deflate: aDest stream cannot be nil");
    TAbDeflateHelper helper;
    if (Settings) helper.Assign(*Settings);
    if (!helper.OnProgressStep())
        helper.InputSize = 0;
    else if (helper.InputSize == -1)
        helper.InputSize = static_cast<int32_t>(Source->Size());
    const bool testOnly = (helper.Options() & dfc_TestOnly) != 0;
    const bool deflate64 = (helper.Options() & dfc_UseDeflate64) != 0;
    const int64_t sourceStart = Source->Position();
    // Counted by the window, so that the destination is never asked for its position.
    int64_t produced = 0;

    uint32_t result = 0;
    std::unique_ptr<TAbLogger> log;
    if (!helper.LogFile().empty()) {
        log = std::make_unique<TAbLogger>(helper.LogFile());
        log->WriteLine("INFLATING STREAM...");
        log->WriteLine("Need to recompile the app with UseLogging turned on");
    }
    try {
        // Declared in the reverse of the order they are freed: window, bit stream,
        // decryption stream.
        std::unique_ptr<TAbDfDecryptStream> decrypt;
        TStream* input = Source;
        if (!helper.Passphrase().empty()) {
            decrypt = std::make_unique<TAbDfDecryptStream>(Source, helper.CheckValue(),
                                                           helper.Passphrase());
            if (!decrypt->IsValid()) throw EAbInflatePasswordError();
            input = decrypt.get();
        }
        TAbDfInBitStream bits(input, helper.InputSize, helper.OnProgressStep());
        TAbDfOutputWindow window(Dest, log.get(), testOnly, helper.StopAfter,
                                 (helper.Options() & dfc_UseAdler32) == 0, deflate64);
        try {
            std::unique_ptr<DynamicTrees> trees;
            bool last;
            do {
                last = bits.ReadBit() != 0;
                switch (bits.ReadBits(2)) {
                case 0: InflateStoredBlock(bits, window); break;
                case 1: InflateStaticBlock(bits, window, deflate64); break;
                case 2:
                    if (!trees) trees = std::make_unique<DynamicTrees>();
                    InflateDynamicBlock(bits, window, deflate64, *trees);
                    break;
                default: Fail("starting new block, but invalid block type [Inflate]");
                }
            } while (!last);
            result = window.swGetChecksum();
            produced = window.Produced();
            if (testOnly && Settings)
                Settings->OutputCount = static_cast<int32_t>(window.Position());
        } catch (const EAbPartSizedInflate&) {
            window.swWriteToStream(true);
            produced = window.Produced();
            result = 0;
        } catch (const EAbAbortProgress&) {
            window.swWriteToStream(true);
            produced = window.Produced();
            result = 0;
        }
    } catch (const EAbInternalInflateError& e) {
        if (log) log->WriteLine("Internal exception raised: " + e.Message());
        throw EAbInflateError(e.Message());
    }
    if (Settings) {
        Settings->InputCount = static_cast<int32_t>(Source->Position() - sourceStart);
        if (!testOnly) Settings->OutputCount = static_cast<int32_t>(produced);
    }
    return result;
}

void InflateStream(TStream* Source, TStream* Dest) {
    Inflate(Source, Dest, nullptr);
}
