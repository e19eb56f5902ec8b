// The zip header, the range decoder with its adaptive bit probabilities, and the literal,
// match and repeated-match state machine.
#include "archive/codec/lzma/lzma.h"

#include "archive/base/errors.h"
#include "archive/codec/lzma/lzmawindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// States 0 to 6 follow a literal, 7 to 11 a match of some kind; Literal and the transitions in Run
// rely on that split at 7.
constexpr int NumStates = 12;
constexpr int MaxPosStates = 16; // pb <= 4
constexpr int NumLenStates = 4;  // distance models by match length 2, 3, 4, 5+
constexpr int EndPosModelIndex = 14;
constexpr int NumFullDistances = 128;
constexpr int AlignBits = 4;
constexpr uint32_t EndMarker = 0xFFFFFFFF;

// Keeps code_ as an offset inside the current interval of width range_, so code_ < range_ must
// hold between calls. Each decoded bit narrows the interval, and Normalize widens it again with
// the next input byte.
class TRangeDecoder {
public:
    explicit TRangeDecoder(TAbCodecInput& in) : in_(in) {}

    void Init() {
        if (in_.Byte() != 0) in_.Fail("bad range coder start");
        for (int i = 0; i < 4; i++) code_ = code_ << 8 | in_.Byte();
        // An offset equal to the full range would break code_ < range_ from the start.
        if (code_ == range_) in_.Fail("bad range coder start");
    }

    uint32_t Bit(uint16_t& p) {
        // p is the chance of a 0 bit in 2048ths. From 1024 a 0 moves it to 1056 and a 1 to 992;
        // the shifts by 5 keep it within 31 to 2017, so neither part of the split is ever empty.
        const uint32_t bound = (range_ >> 11) * p;
        uint32_t bit;
        if (code_ < bound) {
            range_ = bound;
            p = uint16_t(p + ((2048 - p) >> 5));
            bit = 0;
        } else {
            range_ -= bound;
            code_ -= bound;
            p = uint16_t(p - (p >> 5));
            bit = 1;
        }
        Normalize();
        return bit;
    }

    // count bits of equal probability.
    uint32_t Direct(int count) {
        uint32_t r = 0;
        for (; count > 0; count--) {
            range_ >>= 1;
            // If code_ was in the lower half this wraps below zero and sets the top bit; t then
            // adds the range back and yields bit 0.
            code_ -= range_;
            const uint32_t t = 0 - (code_ >> 31); // all ones when the bit is 0
            code_ += range_ & t;
            r = (r << 1) + (t + 1);
            Normalize();
        }
        return r;
    }

    // A symbol of bits bits, most significant first, through a tree of probabilities.
    uint32_t Tree(uint16_t* probs, int bits) {
        // The leading 1 makes m the index of the tree node. For three bits 1, 0, 1 it goes 1, 3,
        // 6, 13, and 13 - 8 = 5 is the symbol.
        uint32_t m = 1;
        for (int i = 0; i < bits; i++) m = m << 1 | Bit(probs[m]);
        return m - (1u << bits);
    }
    // The same, least significant bit first.
    uint32_t Reverse(uint16_t* probs, int bits) {
        uint32_t m = 1, symbol = 0;
        for (int i = 0; i < bits; i++) {
            const uint32_t bit = Bit(probs[m]);
            m = m << 1 | bit;
            symbol |= bit << i;
        }
        return symbol;
    }

private:
    void Normalize() {
        // One byte is enough: even the least likely bit leaves range_ above 2^16, so a single
        // shift by 8 brings it back to at least 2^24.
        if (range_ < (1u << 24)) {
            range_ <<= 8;
            code_ = code_ << 8 | in_.Byte();
        }
    }

    TAbCodecInput& in_;
    uint32_t range_ = 0xFFFFFFFF;
    uint32_t code_ = 0;
};

// Two choice bits select the short, middle or long lengths. Only the first two groups depend on
// the position state.
struct TLenModel {
    uint16_t choice, choice2;
    uint16_t low[MaxPosStates][1 << 3];
    uint16_t mid[MaxPosStates][1 << 3];
    uint16_t high[1 << 8];

    // The match length less 2: 0..271.
    uint32_t Decode(TRangeDecoder& rc, uint32_t posState) {
        if (!rc.Bit(choice)) return rc.Tree(low[posState], 3);
        // A middle-tree symbol of 5 returns 13, a match of 15 bytes.
        if (!rc.Bit(choice2)) return 8 + rc.Tree(mid[posState], 3);
        return 16 + rc.Tree(high, 8);
    }
};

// Every probability starts at one half; the struct holds nothing else.
struct TLzmaModel {
    uint16_t isMatch[NumStates][MaxPosStates];
    uint16_t isRep[NumStates], isRepG0[NumStates], isRepG1[NumStates], isRepG2[NumStates];
    uint16_t isRep0Long[NumStates][MaxPosStates];
    uint16_t posSlot[NumLenStates][1 << 6];
    uint16_t posSpecial[1 + NumFullDistances - EndPosModelIndex];
    uint16_t align[1 << AlignBits];
    TLenModel matchLen, repLen;

    TLzmaModel() {
        uint16_t* p = &isMatch[0][0];
        std::fill(p, p + sizeof(TLzmaModel) / sizeof(uint16_t), uint16_t(1024));
    }
};

// Decodes one entry. The probabilities and the range coder adapt from their initial values as Run
// proceeds, so each entry needs a new object.
class TLzmaDecoder {
public:
    // Each literal context has 0x300 probabilities: 0x100 for plain decoding and 0x200 for
    // decoding guided by a match byte.
    TLzmaDecoder(TAbCodecInput& in, TLzmaWindow& window, int lc, int lp, int pb)
        : in_(in), rc_(in), w_(window), lc_(lc), lpMask_((1u << lp) - 1), pbMask_((1u << pb) - 1),
          literals_(size_t(0x300) << (lc + lp), uint16_t(1024)) {}

    // Decodes up to size bytes, or to the end marker with endMarker.
    void Run(int64_t size, bool endMarker) {
        rc_.Init();
        uint32_t state = 0, rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
        // With a known size the loop stops on the count alone; with an end marker only the marker
        // ends it.
        while (endMarker || w_.Total() < size) {
            const uint32_t posState = uint32_t(w_.Total()) & pbMask_;
            if (!rc_.Bit(m_.isMatch[state][posState])) {
                Literal(state, rep0);
                state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
                continue;
            }
            uint32_t len;
            if (rc_.Bit(m_.isRep[state])) {
                // The test has to come before the one-byte repeat below, which reads the window
                // without passing the distance check further down.
                if (w_.Total() == 0) in_.Fail("a repeated match before any data");
                if (!rc_.Bit(m_.isRepG0[state])) {
                    if (!rc_.Bit(m_.isRep0Long[state][posState])) {
                        state = state < 7 ? 9 : 11;
                        w_.Put(w_.Back(rep0 + 1));
                        continue;
                    }
                } else {
                    // The chosen distance moves to the front and those before it shift down: with
                    // 10, 20, 30, 40, choosing rep2 gives 30, 10, 20, 40.
                    uint32_t dist;
                    if (!rc_.Bit(m_.isRepG1[state])) {
                        dist = rep1;
                    } else {
                        if (!rc_.Bit(m_.isRepG2[state])) {
                            dist = rep2;
                        } else {
                            dist = rep3;
                            rep3 = rep2;
                        }
                        rep2 = rep1;
                    }
                    rep1 = rep0;
                    rep0 = dist;
                }
                len = m_.repLen.Decode(rc_, posState);
                state = state < 7 ? 8 : 11;
            } else {
                rep3 = rep2;
                rep2 = rep1;
                rep1 = rep0;
                // The length is decoded before the distance because it selects the distance model.
                len = m_.matchLen.Decode(rc_, posState);
                state = state < 7 ? 7 : 10;
                rep0 = Distance(len);
                if (rep0 == EndMarker) {
                    if (!endMarker) in_.Fail("an end marker in data of known size");
                    break;
                }
            }
            // rep0 is the distance less 1, so equality already means one byte too far. Later
            // one-byte repeats and guided literals use rep0 unchecked and depend on this test.
            if (rep0 >= w_.Total() || rep0 >= w_.Size())
                in_.Fail("a match reaches before the data");
            len += 2;
            // A match that crosses the declared end is cut: with 98 of 100 bytes done, a length of
            // 5 becomes 2.
            if (!endMarker && len > size - w_.Total()) len = uint32_t(size - w_.Total());
            w_.Copy(rep0 + 1, len);
        }
    }

private:
    void Literal(uint32_t state, uint32_t rep0) {
        const uint32_t prev = w_.Total() > 0 ? w_.Back(1) : 0;
        // The low lp bits of the position sit above the top lc bits of the previous byte: lc = 3,
        // lp = 0 and a previous byte 0x41 give context 2.
        const uint32_t context = ((uint32_t(w_.Total()) & lpMask_) << lc_) + (prev >> (8 - lc_));
        uint16_t* probs = &literals_[size_t(0x300) * context];
        uint32_t symbol = 1;
        if (state >= 7) {
            // After a match the byte at the match distance guides the first bits.
            uint32_t match = w_.Back(rep0 + 1);
            do {
                const uint32_t matchBit = (match >> 7) & 1;
                match <<= 1;
                const uint32_t bit = rc_.Bit(probs[((1 + matchBit) << 8) + symbol]);
                symbol = symbol << 1 | bit;
                // Once a bit differs, the match byte predicts nothing more and the plain tree
                // decodes the rest.
                if (matchBit != bit) break;
            } while (symbol < 0x100);
        }
        while (symbol < 0x100) symbol = symbol << 1 | rc_.Bit(probs[symbol]);
        w_.Put(uint8_t(symbol));
    }

    // The distance less 1 of a match of length len + 2; EndMarker for the end marker.
    uint32_t Distance(uint32_t len) {
        const uint32_t lenState = std::min<uint32_t>(len, NumLenStates - 1);
        const uint32_t slot = rc_.Tree(m_.posSlot[lenState], 6);
        // Slots 0 to 3 are the value itself; higher ones give the top two bits and the count of
        // bits that follow. Slot 10 has 4 more bits and covers 32 to 47.
        if (slot < 4) return slot;
        const int direct = int(slot >> 1) - 1;
        uint32_t dist = (2 | (slot & 1)) << direct;
        // Subtracting slot packs the trees of slots 4 to 13 without overlap: slot 13 starts from
        // offset 96 - 13 = 83 and its last node is 83 + 31 = 114, the end of posSpecial.
        if (slot < EndPosModelIndex) return dist + rc_.Reverse(m_.posSpecial + dist - slot, direct);
        // The middle bits have equal probability and only the lowest four are modelled: slot 14
        // takes 2 direct and 4 align bits for 128 to 191.
        dist += rc_.Direct(direct - AlignBits) << AlignBits;
        return dist + rc_.Reverse(m_.align, AlignBits);
    }

    TAbCodecInput& in_;
    TRangeDecoder rc_;
    TLzmaWindow& w_;
    const int lc_;
    const uint32_t lpMask_, pbMask_;
    TLzmaModel m_;
    std::vector<uint16_t> literals_;
};

uint32_t ReadLE32(TAbCodecInput& in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(in.Byte()) << (8 * i);
    return v;
}

} // namespace

uint32_t AbUnLzma(TAbCodecInput& in, TStream& out, int64_t size, bool endMarker) {
    in.Byte(); // the version of the SDK that wrote it: major, minor
    in.Byte();
    const uint32_t propertiesSize = in.Byte() | uint32_t(in.Byte()) << 8;
    if (propertiesSize != 5) in.Fail("the properties are not 5 bytes");
    uint32_t d = in.Byte();
    // The byte is (pb * 5 + lp) * 9 + lc, so the limit of 225 keeps pb at 4 or less, as
    // MaxPosStates needs. A value of 93 gives lc = 3, lp = 0, pb = 2.
    if (d >= 9 * 5 * 5) in.Fail("bad properties");
    const int lc = int(d % 9);
    d /= 9;
    const int lp = int(d % 5), pb = int(d / 5);
    const uint32_t dictionary = ReadLE32(in);

    // No match reaches further back than the entry's start, so a small entry needs no more
    // than its size whatever its dictionary.
    const uint32_t window = uint32_t(std::max<int64_t>(1, std::min<int64_t>(dictionary, size)));
    if (window > AbLzmaMaxWindow)
        throw EAbException("LZMA dictionary of " + std::to_string((window + 0xFFFFF) >> 20) +
                           " MB is larger than the " + std::to_string(AbLzmaMaxWindow >> 20) +
                           " MB this reader accepts");
    TLzmaWindow w(out, window);
    auto decoder = std::make_unique<TLzmaDecoder>(in, w, lc, lp, pb);
    decoder->Run(size, endMarker);
    in.Finish();
    // This also writes the tail of the window, so the CRC is complete only here.
    return w.Finish();
}
