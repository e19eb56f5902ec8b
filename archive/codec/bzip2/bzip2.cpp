// Stream and block headers, the Huffman-coded move-to-front symbols with their zero runs, the
// inverse Burrows-Wheeler transform and the final run-length stage, with bzip2's CRCs.
#include "archive/codec/bzip2/bzip2.h"

#include "archive/codec/bzip2/bzhuffman.h"
#include "archive/codec/crc32.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t BlockMagic = 0x314159265359;
constexpr uint64_t EndMagic = 0x177245385090;
constexpr int MaxGroups = 6;
constexpr int GroupSize = 50;
constexpr int MaxSelectors = 18002; // what the largest block can use; more are read, not kept
constexpr int OutSize = 65536;

// bzip2's CRC: zip's polynomial, taken most significant bit first.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i << 24;
        for (int k = 0; k < 8; k++) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> BzCrcTable = MakeCrcTable();

// Bits most significant first. The reserve is topped up from the input's buffer freely, and
// from the source only while bits are owed, so nothing is read past the stream's need.
class TBzBits {
public:
    explicit TBzBits(TAbCodecInput& in) : in_(in) {}

    uint32_t Bits(int n) {
        Need(n);
        count_ -= n;
        return uint32_t(buf_ >> count_) & ((1u << n) - 1);
    }
    // The next 20 bits, not consumed.
    uint32_t Peek20() {
        Need(BzMaxCodeLength);
        return uint32_t(buf_ >> (count_ - BzMaxCodeLength)) & 0xFFFFF;
    }
    void Skip(int n) { count_ -= n; }
    void AlignToByte() { count_ -= count_ & 7; }
    bool AtEnd() { return count_ == 0 && in_.AtEnd(); }

private:
    void Need(int n) {
        if (count_ >= n) return;
        while (count_ <= 56 && in_.Buffered() > 0) Push();
        while (count_ < n) Push();
    }
    void Push() {
        buf_ = buf_ << 8 | in_.Byte();
        count_ += 8;
    }

    TAbCodecInput& in_;
    uint64_t buf_ = 0;
    int count_ = 0;
};

class TBzDecoder {
public:
    TBzDecoder(TAbCodecInput& in, TStream& out) : in_(in), bits_(in), out_(out) {}

    uint32_t Run() {
        if (!StreamHeader()) in_.Fail("no stream header");
        do {
            uint32_t combined = 0;
            for (;;) {
                const uint64_t magic = uint64_t(bits_.Bits(24)) << 24 | bits_.Bits(24);
                const uint32_t crc = bits_.Bits(16) << 16 | bits_.Bits(16);
                if (magic == EndMagic) {
                    if (crc != combined) in_.Fail("stream CRC mismatch");
                    break;
                }
                if (magic != BlockMagic) in_.Fail("bad block header");
                const uint32_t got = Block();
                if (got != crc) in_.Fail("block CRC mismatch");
                combined = (combined << 1 | combined >> 31) ^ got;
            }
            bits_.AlignToByte();
            // Another stream may follow; other trailing bytes are ignored, as bzip2 does.
        } while (!bits_.AtEnd() && StreamHeader());
        in_.Finish();
        return ~zipCrc_;
    }

private:
    bool StreamHeader() {
        if (bits_.Bits(8) != 'B' || bits_.Bits(8) != 'Z' || bits_.Bits(8) != 'h') return false;
        const uint32_t level = bits_.Bits(8);
        if (level < '1' || level > '9') return false;
        maxBlock_ = int32_t(level - '0') * 100000;
        return true;
    }

    int Symbol(const TBzHuffman& table) {
        int length = 0;
        const int s = table.Decode(bits_.Peek20(), length);
        if (s < 0) in_.Fail("invalid Huffman code");
        bits_.Skip(length);
        return s;
    }

    // Room in tt_ for n entries: it grows with the blocks met, up to the stream's block size.
    uint32_t* Room(int32_t n) {
        if (size_t(n) > tt_.size())
            tt_.resize(
                std::min<size_t>(size_t(maxBlock_), std::max<size_t>(size_t(n), tt_.size() * 2)));
        return tt_.data();
    }

    uint32_t Block();
    int32_t ReadSymbols(uint32_t origPtr);
    uint32_t Unsort(int32_t nblock, uint32_t origPtr);
    void Flush(const uint8_t* p, int32_t n, uint32_t& blockCrc);

    TAbCodecInput& in_;
    TBzBits bits_;
    TStream& out_;
    int32_t maxBlock_ = 0;
    std::vector<uint32_t> tt_;
    uint32_t counts_[256];
    uint8_t selectors_[MaxSelectors];
    TBzHuffman tables_[MaxGroups];
    uint8_t outBuf_[OutSize];
    uint32_t zipCrc_ = 0xFFFFFFFF;
};

// Reads one block after its magic and CRC, writes it out and returns its CRC.
uint32_t TBzDecoder::Block() {
    if (bits_.Bits(1)) in_.Fail("randomised blocks (bzip2 0.9.0) are not supported");
    const uint32_t origPtr = bits_.Bits(24);
    const int32_t nblock = ReadSymbols(origPtr);
    return Unsort(nblock, origPtr);
}

// The symbol map, the tables and the symbols, undone into tt_ with counts_ set; returns the
// block's length.
int32_t TBzDecoder::ReadSymbols(uint32_t origPtr) {
    uint8_t seqToUnseq[256];
    int nInUse = 0;
    const uint32_t used16 = bits_.Bits(16);
    for (int i = 0; i < 16; i++) {
        if (!(used16 & (0x8000u >> i))) continue;
        const uint32_t used = bits_.Bits(16);
        for (int j = 0; j < 16; j++)
            if (used & (0x8000u >> j)) seqToUnseq[nInUse++] = uint8_t(i * 16 + j);
    }
    if (nInUse == 0) in_.Fail("no symbols in use");
    const int alphaSize = nInUse + 2;

    const int nGroups = int(bits_.Bits(3));
    if (nGroups < 2 || nGroups > MaxGroups) in_.Fail("bad number of Huffman tables");
    int nSelectors = int(bits_.Bits(15));
    if (nSelectors < 1) in_.Fail("no selectors");
    uint8_t order[MaxGroups] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < nSelectors; i++) {
        int j = 0;
        while (bits_.Bits(1))
            if (++j >= nGroups) in_.Fail("bad selector");
        const uint8_t v = order[j];
        for (; j > 0; j--) order[j] = order[j - 1];
        order[0] = v;
        if (i < MaxSelectors) selectors_[i] = v;
    }
    if (nSelectors > MaxSelectors) nSelectors = MaxSelectors;

    uint8_t lengths[BzMaxAlphabet];
    for (int t = 0; t < nGroups; t++) {
        int curr = int(bits_.Bits(5));
        for (int i = 0; i < alphaSize; i++) {
            for (;;) {
                if (curr < 1 || curr > BzMaxCodeLength) in_.Fail("bad code length");
                if (!bits_.Bits(1)) break;
                curr += bits_.Bits(1) ? -1 : 1;
            }
            lengths[i] = uint8_t(curr);
        }
        tables_[t].Build(lengths, alphaSize, in_);
    }

    // Move-to-front over the symbols in use, with runs of the front symbol coded in
    // bijective base 2 by RUNA (0) and RUNB (1).
    uint8_t mtf[256];
    for (int i = 0; i < 256; i++) mtf[i] = uint8_t(i);
    std::memset(counts_, 0, sizeof counts_);
    uint32_t* tt = tt_.data();
    const int endOfBlock = nInUse + 1;
    int32_t nblock = 0;
    int group = -1, left = 0;
    const TBzHuffman* table = nullptr;
    int32_t run = 0, weight = 1;
    for (;;) {
        if (left == 0) {
            if (++group >= nSelectors) in_.Fail("selectors run out");
            table = &tables_[selectors_[group]];
            left = GroupSize;
        }
        left--;
        const int s = Symbol(*table);
        if (s <= 1) {
            if (weight > maxBlock_) in_.Fail("run too long");
            run += weight << s;
            weight <<= 1;
            continue;
        }
        if (run > 0) {
            if (run > maxBlock_ - nblock) in_.Fail("block too long");
            tt = Room(nblock + run);
            const uint8_t uc = seqToUnseq[mtf[0]];
            counts_[uc] += uint32_t(run);
            for (int32_t k = 0; k < run; k++) tt[nblock + k] = uc;
            nblock += run;
            run = 0;
            weight = 1;
        }
        if (s == endOfBlock) break;
        if (nblock >= maxBlock_) in_.Fail("block too long");
        if (size_t(nblock) == tt_.size()) tt = Room(nblock + 1);
        const int n = s - 1;
        const uint8_t v = mtf[n];
        std::memmove(mtf + 1, mtf, size_t(n));
        mtf[0] = v;
        const uint8_t uc = seqToUnseq[v];
        counts_[uc]++;
        tt[nblock++] = uc;
    }
    if (origPtr >= uint32_t(nblock)) in_.Fail("bad block origin");
    return nblock;
}

void TBzDecoder::Flush(const uint8_t* p, int32_t n, uint32_t& blockCrc) {
    uint32_t c = blockCrc;
    for (int32_t i = 0; i < n; i++) c = c << 8 ^ BzCrcTable[(c >> 24) ^ p[i]];
    blockCrc = c;
    AbUpdateCRCBuffer(zipCrc_, p, n);
    out_.WriteBuffer(p, n);
}

// Inverts the transform through links kept beside each byte in tt_, and undoes the first
// stage's runs (four equal bytes, then a count of more) on the way out.
uint32_t TBzDecoder::Unsort(int32_t nblock, uint32_t origPtr) {
    uint32_t* const tt = tt_.data();
    uint32_t next[256];
    uint32_t sum = 0;
    for (int i = 0; i < 256; i++) {
        next[i] = sum;
        sum += counts_[i];
    }
    for (int32_t i = 0; i < nblock; i++) {
        const uint32_t uc = tt[i] & 0xFF;
        tt[next[uc]++] |= uint32_t(i) << 8;
    }

    uint32_t crc = 0xFFFFFFFF;
    uint8_t* const o = outBuf_;
    int32_t n = 0;
    uint32_t pos = tt[origPtr] >> 8;
    uint32_t last = 256; // no byte: the next one starts a run
    int run = 0;
    for (int32_t k = 0; k < nblock; k++) {
        pos = tt[pos];
        const uint32_t b = pos & 0xFF;
        pos >>= 8;
        if (run == 4) {
            std::memset(o + n, int(last), b);
            n += int32_t(b);
            run = 0;
            last = 256;
        } else {
            run = b == last ? run + 1 : 1;
            last = b;
            o[n++] = uint8_t(b);
        }
        if (n > OutSize - 256) {
            Flush(o, n, crc);
            n = 0;
        }
    }
    Flush(o, n, crc);
    return ~crc;
}

} // namespace

uint32_t AbBunzip2(TAbCodecInput& in, TStream& out) {
    auto decoder = std::make_unique<TBzDecoder>(in, out);
    return decoder->Run();
}
