// Inflate: raw deflate, and deflate64 (64 KB window, length symbol 285 with 16 extra bits,
// distance symbols 30 and 31), from the bit input (inbitstream.h) into the output window
// (outwindow.h), one block after another.
//
// Two paths decode a block's symbols through the same tables (dfhuffman.h) to the same result:
// - DecodeFast, the common case: while at least fast::Margin bytes of buffered input remain
//   and no partial-output limit (StopAfter) is set, it keeps its own 64-bit bit reservoir and
//   output pointer, takes up to three literal entries per refill, each one or a pair of literals
//   (dfhuffman.h), and copies matches in words.
// - DecodeSlow, one symbol through PeekBits/DiscardBits and AddLiteral/AddLenDist (of a pair,
//   the first literal alone): near the end
//   of the buffered input (until the bit input refills, and at the end of the data), and for
//   every symbol under a partial-output limit, which the window checks after each one.
// DecodeData switches between them; the fuzzer (fuzz/inflate.cpp) checks that both give the
// same bytes and the same error. Code lengths and stored blocks go the symbol-wise way.
//
// Bounds: each table's worst case is a named constant beside its builder (dfhuffman.h); what one
// pass of the fast loop may read and write is summed in namespace fast below and checked
// against TAbDfOutputWindow::CopySlack, the room word copies may overrun.
//
// In place: when the output's size is declared (ExpectedSize, up to DirectLimit) and the
// destination keeps its bytes in memory, the window is the destination's own memory
// (TStream::BeginDirectWrite), unless testing only or under StopAfter: the whole output is the
// history and nothing is copied. Output past the declared size moves the history to a window of
// its own and goes on there.
//
// Errors: a corrupt stream raises EAbInternalInflateError with its cause, which Inflate
// writes to the trace, if any, and turns into EAbInflateError. A reached StopAfter
// (EAbPartSizedInflate) and an abort from the progress handler (EAbAbortProgress) end decoding
// quietly with the result 0, once the output so far is written out; a wrong passphrase is
// EAbInflatePasswordError before any output; anything else, a failed write included, passes
// through.

#include "archive/codec/inflate.h"

#include "archive/codec/dfhuffman.h"
#include "archive/codec/inbitstream.h"
#include "archive/codec/inflateerrors.h"
#include "archive/codec/inflatetrace.h"
#include "archive/codec/outwindow.h"
#include "archive/codec/vectorstate.h"
#include "archive/codec/zipcrypt.h"
#include "classlib/exceptions.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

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

// Tables of dynamic blocks, rebuilt in place block after block.
struct DynamicTrees {
    TAbDfCodeLengthTable codeLengths{AbDfCodeLengthEntries};
    TAbDfCodeTable literals{AbDfLiteralEntries};
    TAbDfDistanceTable distances{AbDfDistanceEntries};
    uint8_t lengths[MaxLitDistCodes];
};

inline void CopyWord16(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, 16);
}
inline void CopyWord8(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, 8);
}

// Two bytes, the low one first.
inline void Store16(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
#else
    const uint16_t h = static_cast<uint16_t>(v);
    std::memcpy(p, &h, 2);
#endif
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// AbDf::Extra for the fast loop's length and distance entries, whose bits to consume are at most
// fast::MaxEntryBits and whose flags above the code length are clear: the masks are left to
// what the shifts do anyway, so that with BMI2 it takes three instructions.
inline uint32_t ExtraBits(uint32_t e, uint64_t saved) {
    return static_cast<uint32_t>((saved & ((uint64_t(1) << (e & 0xFF)) - 1)) >> ((e >> 8) & 63));
}

// The fast loop's bounds. Each is a sum over what one pass of the loop may do; when the loop
// changes (more symbols per refill, another refill, wider copies), update these sums, the
// static_asserts below them, and TAbDfOutputWindow::CopySlack.
namespace fast {
// A refill loads 8 bytes at ip and moves ip by at most 7 of them; it leaves at least 56 bits.
constexpr int LoadBytes = 8;
constexpr int RefillAdvance = 7;
constexpr unsigned RefillMinBits = 56;
// Code lengths and extra bits at their longest, in deflate and in deflate64 (16 extra length
// bits, 14 extra distance bits).
constexpr unsigned MaxCodeBits = 15;
constexpr unsigned MaxLengthExtra = 5, MaxLengthExtra64 = 16;
constexpr unsigned MaxDistanceExtra = 13, MaxDistanceExtra64 = 14;
// A pass starts at the bound checks, right after a refill, with the entry of its first symbol
// looked up. Each entry is looked up before the refill that follows it (a refill adds bits above
// those looked up), so that the refill's load and shift wait on nothing the lookup needs. A pass
// refills at most three times: in deflate64 after one or two literals that a match follows,
// after the distance's root entry, and after the next pass's entry. The first load is at most
// 14 bytes before the last, so the input it reads lies within
constexpr int InputBytesRead = 2 * RefillAdvance + LoadBytes; // = 22
// of ip at its start: the margin of buffered input the loop keeps, rounded up to a word.
constexpr ptrdiff_t Margin = 24;
static_assert(Margin >= InputBytesRead);
// How far ahead of ip the loop asks for its input; a prefetch past the end is harmless (the
// address is reckoned as an integer, not as a pointer out of the buffer).
constexpr int PrefetchAhead = 512;
// Up to three literal entries from one refill; a pair's two codes fit the root, so a root
// literal entry takes no more bits than the root. After the third, the next pass's entry is
// looked up from what is left. Where the entry in hand may be a literal or a length (in
// deflate64 only at a pass's start, as a refill comes between literals and a length), the two
// entries that could follow, the next literal entry and the distance's root entry, are both
// looked up from the bits it leaves before it is tested: the one not taken indexes its root
// with whatever bits are there, within the table, and is dropped; the one taken takes the bits
// the sums below count.
constexpr int LiteralsPerRefill = 3;
static_assert(AbDfRootBits <= MaxCodeBits);
static_assert(LiteralsPerRefill * AbDfRootBits + AbDfRootBits <= RefillMinBits);
// A second-level literal after two root entries, then the next pass's entry.
static_assert((LiteralsPerRefill - 1) * AbDfRootBits + MaxCodeBits + AbDfRootBits <= RefillMinBits);
// A length (a second-level code counts its whole length) after up to two literal entries, and
// the distance's root entry, without a refill in deflate; deflate64 refills after literals.
static_assert((LiteralsPerRefill - 1) * AbDfRootBits + MaxCodeBits + MaxLengthExtra +
                  AbDfDistanceRootBits <=
              RefillMinBits);
static_assert(MaxCodeBits + MaxLengthExtra64 + AbDfDistanceRootBits <= RefillMinBits);
// The distance (its second level, if any, looked up after the refill), then the next pass's
// entry.
static_assert(MaxDistanceExtra <= MaxDistanceExtra64);
static_assert(MaxCodeBits + MaxDistanceExtra64 + AbDfRootBits <= RefillMinBits);
constexpr unsigned DistanceBits64 = MaxCodeBits + MaxDistanceExtra64;
// Every literal entry stores two bytes, the second of which a single literal overwrites later.
constexpr int32_t LiteralStore = 2;
// Table entries count code and extra bits together in a byte; the extra bits' value is
// taken from the low 32 bits.
constexpr unsigned MaxEntryBits = 31;
static_assert(MaxCodeBits + MaxLengthExtra64 <= MaxEntryBits && DistanceBits64 <= MaxEntryBits);
// Output written past the write point checked at the top of a pass: two literal entries before
// a match (two pairs at most; the stores of a pass without a match reach no further than
// three entries, 6 bytes), and the match copies' overrun past the match's end, which itself lies
// within the window's room for the longest match. A copy of distance 16 or more stores
// FirstCopyWords 16-byte words before it looks at the length (most matches need no more, so the
// loop after them is seldom entered and seldom mispredicted), so a match of the shortest length (3)
// is overrun by 45 bytes; a longer match goes on a word at a time, less than a word past its
// end; the 8-byte copies (distances 1 and 8 to 15) overrun less.
constexpr int32_t LiteralsBeforeMatch = (LiteralsPerRefill - 1) * LiteralStore;
constexpr int32_t CopyWord = 16;
constexpr int32_t FirstCopyWords = 3;
constexpr int32_t MinMatch = 3;
constexpr int32_t CopyOverrun = FirstCopyWords * CopyWord - MinMatch; // = 45
static_assert(CopyWord - 1 <= CopyOverrun);
static_assert(2 * 8 - MinMatch <= CopyOverrun && 8 - 1 <= CopyOverrun);
static_assert(TAbDfOutputWindow::CopySlack >= LiteralsBeforeMatch + CopyOverrun);
static_assert(TAbDfOutputWindow::CopySlack >= LiteralsPerRefill * LiteralStore);
} // namespace fast

// The fast loop, straight into the window's buffer. Returns true at the end of the block, false
// when fewer than fast::Margin bytes of buffered input remain. Inlined into the copies below,
// each compiled for its processors.
template <bool Deflate64>
__attribute__((always_inline)) inline bool
DecodeFast(TAbDfInBitStream& in, TAbDfOutputWindow& out, const TAbDfCodeTable& L,
           const TAbDfDistanceTable& D, bool haveDistances) {
    using namespace AbDf;
    TAbDfInBitStream::Bulk b = in.BeginBulk();
    const uint8_t* const inEnd = b.end;
    if (inEnd - b.in < fast::Margin) {
        in.EndBulk(b);
        return false;
    }
    const uint8_t* const inLimit = inEnd - fast::Margin;
    // Locals, not members: stores into the window may alias anything, so the compiler would
    // reload members after each one.
    const uint32_t* const lit = L.Entries();
    const uint32_t* const dist = D.Entries();
    constexpr uint32_t litMask = TAbDfCodeTable::Mask, distMask = TAbDfDistanceTable::Mask;
    uint8_t* window = out.Buffer();
    uint8_t* opEnd = window + out.WritePoint();
    uint8_t* op = window + out.Current();
    const uint8_t* ip = b.in;
    uint64_t bits = b.bits;
    // The count of bits held is the low byte of count: consuming subtracts a whole entry,
    // whose low byte is the bits it takes, and leaves the borrow in the bytes above.
    uint32_t count = b.count;
    const char* failure = nullptr;
    bool endOfBlock = false;

    auto refill = [&] {
        bits |= Load64(ip) << (count & 63);
        ip += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    auto consume = [&](uint32_t e) {
        bits >>= (e & 63);
        count -= e;
    };
    // One literal or a pair: both bytes are stored, the pointer moves by one or two.
    auto put = [&](uint32_t e) {
        Store16(op, e >> 16);
        op += 1 + ((e & Pair) >> 12);
    };

    refill();
    uint32_t e = lit[bits & litMask];
    // The entry in hand consumed at once, saved keeping a length's or distance's extra bits,
    // and both entries that may follow it, the next literal/length one and the distance's,
    // looked up before it is tested: the test is often mispredicted, and the right one is then
    // loaded already. The empty asm keeps both loads ahead of the test, where the compiler
    // would sink each into the branch that uses it.
    uint64_t saved = 0;
    uint32_t nextLit = 0, nextDist = 0;
    auto take = [&] {
        saved = bits;
        consume(e);
        nextLit = lit[bits & litMask];
        nextDist = dist[bits & distMask];
        asm volatile("" ::"r"(nextLit), "r"(nextDist));
    };
    for (;;) {
        if (op >= opEnd) {
            out.Current() = static_cast<int32_t>(op - window);
            in.EndBulk({ip, inEnd, bits, count & 0xFF});
            while (out.Current() >= out.WritePoint()) out.swWriteToStream(false);
            window = out.Buffer();
            opEnd = window + out.WritePoint();
            b = in.BeginBulk();
            ip = b.in;
            bits = b.bits;
            count = b.count;
            op = window + out.Current();
            if (ip > inLimit) break;
            refill();
            e = lit[bits & litMask];
        }
        if (ip > inLimit) break;
        // Input read in place (inbitstream.h) comes from memory nothing has touched yet: asked
        // for ahead, the refills, on whose loads every symbol waits, find it in the cache.
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(ip) + fast::PrefetchAhead));
        // Each entry is looked up before the last is stored.
        take();
        if (e & Literal) {
            put(e);
            e = nextLit;
            if constexpr (!Deflate64) {
                take();
                if (e & Literal) {
                    put(e);
                    e = nextLit;
                    take();
                    if (e & Literal) {
                        put(e);
                        e = nextLit;
                        refill();
                        continue;
                    }
                }
            } else {
                if (e & Literal) {
                    consume(e);
                    put(e);
                    e = lit[bits & litMask];
                    if (e & Literal) {
                        consume(e);
                        put(e);
                        e = lit[bits & litMask];
                        refill();
                        continue;
                    }
                }
                refill();
                saved = bits;
                consume(e);
                nextDist = dist[bits & distMask];
            }
        }
        // Lengths go on with one test; the rarer entries are sorted out behind it.
        if (e & (Link | EndOfBlock | Invalid)) {
            if (e & Link) {
                // A link consumes nothing.
                e = TAbDfCodeTable::Follow(lit, e, bits);
                saved = bits;
                consume(e);
                if (e & Literal) {
                    *op++ = static_cast<uint8_t>(Value(e));
                    e = lit[bits & litMask];
                    refill();
                    continue;
                }
                nextDist = dist[bits & distMask];
            }
            if (e & (EndOfBlock | Invalid)) {
                if (e & Invalid)
                    failure = kBadLengthSymbol;
                else
                    endOfBlock = true;
                break;
            }
        }
        const uint32_t length = Value(e) + ExtraBits(e, saved);
        e = nextDist;
        refill();
        if (e & (Link | Invalid)) {
            if (e & Link) e = TAbDfDistanceTable::Follow(dist, e, bits);
            if (e & Invalid) {
                // What the symbol-wise path reports for the same code; without distance codes
                // every entry is invalid.
                failure = !haveDistances ? kNoDistanceCodes
                          : Deflate64    ? kBadDiscard
                                         : kBadDistSymbol;
                break;
            }
        }
        saved = bits;
        consume(e);
        const uint32_t distance = Value(e) + ExtraBits(e, saved);
        // The next pass's entry, looked up before the copy.
        e = lit[bits & litMask];
        refill();
        if (distance > static_cast<uint32_t>(op - window)) {
            in.EndBulk({ip, inEnd, bits, count & 0xFF});
            out.Current() = static_cast<int32_t>(op - window);
            TAbDfOutputWindow::RaiseBadDistance();
        }
        uint8_t* to = op;
        const uint8_t* from = to - distance;
        op += length;
        // Word copies, the first ones whatever the length: they run up to fast::CopyOverrun
        // bytes past the match, into the slack.
        if (distance >= fast::CopyWord) {
            for (int i = 0; i < fast::FirstCopyWords; ++i) CopyWord16(to + 16 * i, from + 16 * i);
            if (__builtin_expect(length > fast::FirstCopyWords * fast::CopyWord, 0)) {
                CopyWord16(to + 16 * fast::FirstCopyWords, from + 16 * fast::FirstCopyWords);
                to += 16 * (fast::FirstCopyWords + 1);
                from += 16 * (fast::FirstCopyWords + 1);
                while (to < op) {
                    CopyWord16(to, from);
                    to += 16;
                    from += 16;
                }
            }
        } else if (distance >= 8) {
            CopyWord8(to, from);
            CopyWord8(to + 8, from + 8);
            to += 16;
            from += 16;
            while (to < op) {
                CopyWord8(to, from);
                to += 8;
                from += 8;
            }
        } else if (distance == 1) {
            const uint64_t v = 0x0101010101010101ull * *from;
            do {
                std::memcpy(to, &v, 8);
                to += 8;
            } while (to < op);
        } else {
            for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
        }
    }
    out.Current() = static_cast<int32_t>(op - window);
    in.EndBulk({ip, inEnd, bits, count & 0xFF});
    if (failure) Fail(failure);
    return endOfBlock;
}

// One symbol through the bit-wise reader; true at the end of the block.
bool DecodeSlow(TAbDfInBitStream& in, TAbDfOutputWindow& out, const TAbDfCodeTable& L,
                const TAbDfDistanceTable& D, bool deflate64) {
    using namespace AbDf;
    uint32_t peeked = in.PeekBits(L.LongestCode() + (deflate64 ? 16 : 5));
    uint32_t e = L.Lookup(peeked);
    if (e & Literal) {
        out.AddLiteral(static_cast<uint8_t>(Value(e)));
        in.DiscardBits(static_cast<int>(CodeLen(e)));
        return false;
    }
    if (e & EndOfBlock) {
        in.DiscardBits(static_cast<int>(Bits(e)));
        return true;
    }
    if (e & Invalid) Fail(kBadLengthSymbol);
    const int32_t length = static_cast<int32_t>(Value(e) + Extra(e, peeked));
    in.DiscardBits(static_cast<int>(Bits(e)));
    if (D.LongestCode() == 0) Fail(kNoDistanceCodes);
    peeked = in.PeekBits(D.LongestCode() + 14);
    e = D.Lookup(peeked);
    if (e & Invalid) Fail(deflate64 ? kBadDiscard : kBadDistSymbol);
    const int32_t distance = static_cast<int32_t>(Value(e) + Extra(e, peeked));
    in.DiscardBits(static_cast<int>(Bits(e)));
    out.AddLenDist(length, distance);
    return false;
}

// The fast loop's copies. Their speed moved by a few percent with where the linker happened to
// place them, so each starts on a cache line.
__attribute__((aligned(64))) bool DecodeFastPlain(TAbDfInBitStream& in, TAbDfOutputWindow& out,
                                                  const TAbDfCodeTable& L,
                                                  const TAbDfDistanceTable& D, bool haveDistances,
                                                  bool deflate64) {
    return deflate64 ? DecodeFast<true>(in, out, L, D, haveDistances)
                     : DecodeFast<false>(in, out, L, D, haveDistances);
}

// x86 processors with BMI2 shift by a count in any register and mask to a count of bits in one
// instruction each, which every symbol takes several of: a copy for them, chosen at run time.
#if defined(__i386__) || defined(__x86_64__)
#define AB_INFLATE_BMI2 1
bool HasBmi2() {
    unsigned a, b, c, d;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_BMI2) != 0;
}

__attribute__((aligned(64), target("bmi2"))) bool
DecodeFastBmi2(TAbDfInBitStream& in, TAbDfOutputWindow& out, const TAbDfCodeTable& L,
               const TAbDfDistanceTable& D, bool haveDistances, bool deflate64) {
    return deflate64 ? DecodeFast<true>(in, out, L, D, haveDistances)
                     : DecodeFast<false>(in, out, L, D, haveDistances);
}
#else
#define AB_INFLATE_BMI2 0
#endif

std::atomic<bool> plainLoopOnly{false};

void DecodeData(TAbDfInBitStream& in, TAbDfOutputWindow& out, const TAbDfCodeTable& L,
                const TAbDfDistanceTable& D, bool deflate64) {
#if AB_INFLATE_BMI2
    static const bool bmi2 = HasBmi2();
    const bool best = bmi2 && !plainLoopOnly.load(std::memory_order_relaxed);
    const auto decodeFast = best ? DecodeFastBmi2 : DecodeFastPlain;
#else
    const auto decodeFast = DecodeFastPlain;
#endif
    const bool fast = out.PartSize() == 0;
    const bool haveDistances = D.LongestCode() > 0;
    for (;;) {
        if (fast && decodeFast(in, out, L, D, haveDistances, deflate64)) return;
        if (DecodeSlow(in, out, L, D, deflate64)) return;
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
    DecodeData(in, out, AbFixedLiteralTable(deflate64), AbFixedDistanceTable(deflate64), deflate64);
}

const char* const kBadCodeLengthSymbol =
    "decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}";
const char* const kRepeatFirst =
    "repeat of the previous code length before any length {ReadLitDistCodeLengths}";

// A code-length symbol's code takes at most 7 bits and its extra bits at most 7, so a local
// reservoir refilled to fast::RefillMinBits holds four symbols; the 7-bit root has no links.
namespace lengths {
constexpr unsigned MaxCodeBits = 7, MaxRepeatExtra = 7;
constexpr int PerRefill = 4;
static_assert(AbDfCodeLengthEntries == 1u << AbDfCodeLengthRootBits &&
              AbDfCodeLengthRootBits == MaxCodeBits);
static_assert(PerRefill * (MaxCodeBits + MaxRepeatExtra) <= fast::RefillMinBits);
// A refill loads fast::LoadBytes at ip; the bulk run stops before fewer remain.
constexpr ptrdiff_t Margin = fast::LoadBytes;
} // namespace lengths

// Lengths [i, count) from the buffered input while it holds lengths::Margin bytes; returns the
// next index. Bits are consumed exactly as the symbol-wise loop below would.
int ReadCodeLengthsBulk(TAbDfInBitStream& in, const TAbDfCodeLengthTable& table, int i, int count,
                        uint8_t* lengths) {
    using namespace AbDf;
    const uint32_t* const t = table.Entries();
    constexpr uint32_t mask = TAbDfCodeLengthTable::Mask;
    TAbDfInBitStream::Bulk b = in.BeginBulk();
    const uint8_t* ip = b.in;
    uint64_t bits = b.bits;
    unsigned held = b.count;
    const char* failure = nullptr;
    while (i < count && b.end - ip >= lengths::Margin) {
        bits |= Load64(ip) << held;
        ip += 7 - (held >> 3);
        held |= 56;
        for (int n = 0; n < lengths::PerRefill && i < count; ++n) {
            const uint32_t e = t[bits & mask];
            if (e & Invalid) {
                failure = kBadCodeLengthSymbol;
                break;
            }
            const uint32_t sym = Value(e);
            if (sym <= 15) {
                lengths[i++] = static_cast<uint8_t>(sym);
            } else {
                const int repeat = (sym == 18 ? 11 : 3) + static_cast<int>(Extra(e, bits));
                if (sym == 16) {
                    if (i == 0) {
                        failure = kRepeatFirst;
                        break;
                    }
                    const int stop = i + repeat < count ? i + repeat : count;
                    std::memset(lengths + i, lengths[i - 1], static_cast<size_t>(stop - i));
                }
                i += repeat;
            }
            bits >>= Bits(e);
            held -= Bits(e);
        }
        if (failure) break;
    }
    in.EndBulk({ip, b.end, bits, held});
    if (failure) Fail(failure);
    return i;
}

void ReadLitDistCodeLengths(TAbDfInBitStream& in, const TAbDfCodeLengthTable& table, int count,
                            uint8_t* lengths) {
    using namespace AbDf;
    std::memset(lengths, 0, MaxLitDistCodes);
    const int longest = table.LongestCode();
    int i = 0;
    for (;;) {
        i = ReadCodeLengthsBulk(in, table, i, count, lengths);
        if (i >= count) return;
        // Near the end of the buffer: one symbol the bit-wise way, which refills it.
        const uint32_t peeked = in.PeekBits(longest + 7);
        const uint32_t e = table.Lookup(peeked);
        if (e & Invalid) Fail(kBadCodeLengthSymbol);
        const uint32_t sym = Value(e);
        if (sym <= 15) {
            lengths[i++] = static_cast<uint8_t>(sym);
            in.DiscardBits(static_cast<int>(Bits(e)));
            continue;
        }
        const int repeat = (sym == 18 ? 11 : 3) + static_cast<int>(Extra(e, peeked));
        // Runs past the count are dropped: those lengths are never used.
        int stop = i + repeat < count ? i + repeat : count;
        if (sym == 16) {
            if (i == 0) Fail(kRepeatFirst);
            std::memset(lengths + i, lengths[i - 1], static_cast<size_t>(stop - i));
        }
        i += repeat;
        in.DiscardBits(static_cast<int>(Bits(e)));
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
    trees.codeLengths.Build(codeLengthLengths, 19, dcCodeLengths, deflate64);
    ReadLitDistCodeLengths(in, trees.codeLengths, hlit + hdist, trees.lengths);
    trees.literals.Build(trees.lengths, hlit, dcLiterals, deflate64);
    trees.distances.Build(trees.lengths + hlit, hdist, dcDistances, deflate64);
    DecodeData(in, out, trees.literals, trees.distances, deflate64);
}

} // namespace

void AbSetInflateLoop(TAbInflateLoop loop) {
    plainLoopOnly.store(loop == ilPlain, std::memory_order_relaxed);
}

uint32_t Inflate(TStream* Source, TStream* Dest, TAbDeflateHelper* Settings) {
    Assert(Source != nullptr, "Deflate: aSource stream cannot be nil");
    Assert(Dest != nullptr, "Deflate: aDest stream cannot be nil");
    AbClearUpperVectorState();
    TAbDeflateHelper helper;
    if (Settings) helper.Assign(*Settings);
    if (!helper.OnProgressStep())
        helper.InputSize = 0;
    else if (helper.InputSize == -1)
        helper.InputSize = Source->Size();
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
        // A destination that is the source would move the bytes read in place as it grows.
        TAbDfInBitStream bits(input, helper.InputSize, helper.OnProgressStep(), input != Dest,
                              helper.InputLimit);
        TAbDfOutputWindow window(Dest, log.get(), testOnly, helper.StopAfter,
                                 (helper.Options() & dfc_UseAdler32) == 0, deflate64,
                                 helper.ExpectedSize);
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
