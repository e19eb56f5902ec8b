/*
 * Folds buffers into a running CRC-32 or Adler-32 that the caller holds, so data can be fed in
 * consecutive pieces. A CRC call goes through Update, where a carry-less multiplication path, if
 * chosen, takes a leading run of blocks and Slicing finishes the rest from the state it left. What
 * calls share is constant: the compile-time tables and the function-local results of the processor
 * checks.
 */
#include "archive/codec/crc32.h"

#include "archive/codec/crc32clmul.h"

#include <cstring>

namespace {

// The byte table (table 0) and the slicing-by-16 tables, computed at compile time from the
// polynomial: table k advances a byte that stands k positions before the end of a 16-byte group.
struct SliceTables {
    uint32_t t[16][256];
};

constexpr SliceTables MakeSliceTables() {
    SliceTables s{};
    for (int i = 0; i < 256; ++i) {
        uint32_t c = static_cast<uint32_t>(i);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        s.t[0][i] = c;
    }
    // Each entry is the one in the table before it advanced by a zero byte. The step may look up
    // any index of table 0, so the loop above must have filled it completely.
    for (int i = 0; i < 256; ++i)
        for (int k = 1; k < 16; ++k)
            s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFF];
    return s;
}

constexpr SliceTables kSlices = MakeSliceTables();
static_assert(kSlices.t[0][1] == 0x77073096u && kSlices.t[0][255] == 0x2D02EF8Du);

// Assembling from single bytes gives the little-endian value on any host and needs no alignment of
// p.
inline uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

const uint32_t (&AbCrc32Table)[256] = kSlices.t[0];

namespace {

uint32_t Slicing(uint32_t c, const uint8_t* p, size_t n) {
    const auto& t = kSlices.t;
    while (n >= 16) {
        // The 32-bit state overlaps only the first four bytes, so it is mixed into a alone. The
        // lowest byte of a has 15 bytes after it and uses t[15]; the last byte, the top of e, uses
        // t[0].
        uint32_t a = Load32(p) ^ c, b = Load32(p + 4), d = Load32(p + 8), e = Load32(p + 12);
        c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
            t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
        p += 16;
        n -= 16;
    }
    while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

uint32_t Update(TAbCrcPath path, uint32_t c, const uint8_t* p, size_t n) {
#if AB_CRC32_CLMUL
    if (path != TAbCrcPath::Slicing) {
        // The block routines advance c by reference and return the bytes taken: of 100 bytes they
        // take 96, leaving 4 to Slicing; below 64 they take none.
        size_t done = path == TAbCrcPath::WideClmul ? AbCrc32WideClmulBlocks(c, p, n)
                                                    : AbCrc32ClmulBlocks(c, p, n);
        p += done;
        n -= done;
    }
#endif
    return Slicing(c, p, n);
}

bool Available(TAbCrcPath path) {
    switch (path) {
    case TAbCrcPath::Slicing: return true;
#if AB_CRC32_CLMUL
    case TAbCrcPath::Clmul: return AbCrc32HasClmul();
    case TAbCrcPath::WideClmul: return AbCrc32HasWideClmul();
#endif
    default: return false;
    }
}

TAbCrcPath Fastest() {
    if (Available(TAbCrcPath::WideClmul)) return TAbCrcPath::WideClmul;
    if (Available(TAbCrcPath::Clmul)) return TAbCrcPath::Clmul;
    return TAbCrcPath::Slicing;
}

} // namespace

bool AbCrcPathAvailable(TAbCrcPath path) {
    static const bool clmul = Available(TAbCrcPath::Clmul);
    static const bool wide = Available(TAbCrcPath::WideClmul);
    return path == TAbCrcPath::Slicing || (path == TAbCrcPath::Clmul && clmul) ||
           (path == TAbCrcPath::WideClmul && wide);
}

void AbUpdateCRCBufferBy(TAbCrcPath path, uint32_t& CRC, const void* Buffer, int32_t Count) {
    // A negative Count must stop here, since as size_t it would become a huge length.
    if (Count <= 0 || !AbCrcPathAvailable(path)) return;
    CRC = Update(path, CRC, static_cast<const uint8_t*>(Buffer), static_cast<size_t>(Count));
}

void AbUpdateCRCBuffer(uint32_t& CRC, const void* Buffer, int32_t Count) {
    static const TAbCrcPath fastest = Fastest();
    if (Count <= 0) return;
    CRC = Update(fastest, CRC, static_cast<const uint8_t*>(Buffer), static_cast<size_t>(Count));
}

void AbUpdateCRC(uint32_t& CRC, const void* Buffer, uint16_t Length) {
    AbUpdateCRCBuffer(CRC, Buffer, Length);
}

void AbUpdateAdlerBuffer(uint32_t& Adler, const void* Buffer, int32_t Count) {
    const uint8_t* p = static_cast<const uint8_t*>(Buffer);
    uint32_t s1 = Adler & 0xFFFF, s2 = Adler >> 16;
    while (Count > 0) {
        // The sums are reduced once per chunk. Over 4096 bytes of 255, s2 stays below about 2.41
        // billion, so it cannot overflow 32 bits.
        int32_t chunk = Count < 4096 ? Count : 4096;
        for (int32_t i = 0; i < chunk; ++i) {
            s1 += p[i];
            s2 += s1;
        }
        s1 %= 65521;
        s2 %= 65521;
        p += chunk;
        Count -= chunk;
    }
    Adler = s1 | (s2 << 16);
}
