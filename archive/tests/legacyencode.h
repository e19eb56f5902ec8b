// Test-only encoders for shrink, reduce and implode, to make the cases that no fixture has
// (chosen partial clears, escapes, every dictionary and tree combination), and a writer of
// one-entry zip files so that Info-ZIP unzip can check what they make.
#pragma once

#include "archive/codec/crc32.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace legacyencode {

// Turns plain bytes into shrink, reduce and implode streams for the decoders to read back. All
// three encoders collect their output here, low bit first, in bytes that fill up one after
// another. Reduce and Implode both look for repeats with FindMatch. Implode must send each tree
// with PutTree before using it, because that call also works out the codes PutSymbol sends.
// WriteZip then wraps a finished stream in the headers of an archive.
class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            // used_ is 0 when there is no byte yet or the last one is full. Put(1, 1) and then
            // Put('Q', 8) give 0xA3 and 0x00, with the unused high bits left at zero.
            if (used_ == 0) bytes_.push_back(0);
            bytes_.back() |= uint8_t(((value >> i) & 1) << used_);
            used_ = (used_ + 1) & 7;
        }
    }
    std::vector<uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// LZW as the shrink decoder expects it, widening the code when needed and sending a
// partial clear whenever the table is full and after each code count listed in clearAfter.
inline std::vector<uint8_t> Shrink(const std::vector<uint8_t>& in,
                                   const std::set<size_t>& clearAfter = {}) {
    constexpr uint16_t Free = 0xFFFF;
    std::vector<uint16_t> prefix(8193, Free);
    std::vector<uint8_t> suffix(8193, 0);
    // Marks the entries whose string is known. An entry can occupy a slot without being usable,
    // and then it must never be sent.
    std::vector<bool> usable(8193, false);
    // Single bytes get prefix 0, not Free, so the check on w further down treats them as present.
    for (int c = 0; c < 256; ++c) prefix[c] = 0, suffix[c] = uint8_t(c), usable[c] = true;
    std::map<std::pair<int, int>, int> dict;
    // Code 256 introduces the control pairs, so entries start at 257.
    int nextFree = 257, codeSize = 9;
    BitWriter out;
    size_t emitted = 0;
    // The width grows one bit at a time, each pair being written in the old width: going from 9
    // bits to code 1024 takes a pair in 9 bits and one in 10. It never shrinks again, not even
    // after a clear. The pairs bypass emitted, which counts data codes only.
    auto emit = [&](int code) {
        while (code >= (1 << codeSize)) out.Put(256, codeSize), out.Put(1, codeSize), ++codeSize;
        out.Put(uint32_t(code), codeSize);
        ++emitted;
    };
    auto partialClear = [&] {
        // Frees the entries that no other entry builds on. Parents are marked in a pass of their
        // own, so an entry whose children all go in this clear still survives it.
        std::vector<bool> parent(8193, false);
        for (int c = 257; c < nextFree; ++c)
            if (prefix[c] != Free && prefix[c] >= 257) parent[prefix[c]] = true;
        for (int c = 257; c < nextFree; ++c)
            if (prefix[c] != Free && !parent[c]) {
                // An unusable entry was never put in dict, and its key may by now belong to a
                // usable entry, so it must not erase that one.
                if (usable[c]) dict.erase({prefix[c], suffix[c]});
                prefix[c] = Free, usable[c] = false;
            }
        nextFree = 257;
        while (nextFree < 8192 && prefix[nextFree] != Free) ++nextFree;
    };
    if (in.empty()) return {};
    int w = in[0];
    // Runs one step past the input so that the last pending string is sent too.
    for (size_t i = 1; i <= in.size(); ++i) {
        if (i < in.size()) {
            auto it = dict.find({w, in[i]});
            if (it != dict.end()) {
                w = it->second;
                continue;
            }
        }
        emit(w);
        if (i == in.size()) break;
        // The clear comes after w is sent and before the new entry is added, so the entry can take
        // a slot just freed, even that of w.
        if (clearAfter.count(emitted) || nextFree >= 8192) {
            out.Put(256, codeSize), out.Put(2, codeSize);
            partialClear();
        }
        if (nextFree < 8192) {
            // The decoder adds this entry even when w was just freed; it is then unusable.
            bool ok = prefix[w] != Free && (w < 257 || usable[w]);
            prefix[nextFree] = uint16_t(w), suffix[nextFree] = in[i], usable[nextFree] = ok;
            // Only usable entries can be found later, so the encoder never sends a code the
            // decoder cannot expand.
            if (ok) dict[{w, in[i]}] = nextFree;
            // After a clear the free slots lie scattered, so those still occupied are passed over.
            do ++nextFree;
            while (nextFree < 8192 && prefix[nextFree] != Free);
        }
        w = in[i];
    }
    return out.Bytes();
}

// Greedy longest match within the last maxDistance bytes.
inline void FindMatch(const std::vector<uint8_t>& in, size_t pos, size_t maxDistance,
                      size_t maxLength, size_t& bestLen, size_t& bestDist) {
    bestLen = bestDist = 0;
    size_t start = pos > maxDistance ? pos - maxDistance : 0;
    // Goes from the nearest position outwards and replaces only on a longer match, so among equal
    // lengths the shortest distance wins. At pos 0 the loop does not run and both results stay 0.
    for (size_t from = pos; from-- > start;) {
        // from + n may run past pos, so a run of one byte is found as a match at distance 1.
        size_t n = 0;
        while (n < maxLength && pos + n < in.size() && in[from + n] == in[pos + n]) ++n;
        if (n > bestLen) bestLen = n, bestDist = pos - from;
    }
}

// Reduce with factor 1-4. Byte 'a' gets the follower set "bcd", all others none.
inline std::vector<uint8_t> Reduce(const std::vector<uint8_t>& in, int factor) {
    const std::vector<uint8_t> followersOfA = {'b', 'c', 'd'};
    BitWriter out;
    // The follower sets are stored from byte 255 down to 0, ahead of any data.
    for (int x = 255; x >= 0; --x) {
        if (x == 'a') {
            out.Put(3, 6);
            for (uint8_t f : followersOfA) out.Put(f, 8);
        } else {
            out.Put(0, 6);
        }
    }
    uint8_t last = 0;
    // Every output byte, escape codes included, must pass through here, since its coding depends
    // on the one before. After 'a', a 'c' takes 3 bits (0, then index 1 in two bits), while a byte
    // outside the set takes 9.
    auto put = [&](uint8_t c) {
        if (last == 'a') {
            auto it = std::find(followersOfA.begin(), followersOfA.end(), c);
            if (it != followersOfA.end()) {
                out.Put(0, 1);
                out.Put(uint32_t(it - followersOfA.begin()), 2);
            } else {
                out.Put(1, 1);
                out.Put(c, 8);
            }
        } else {
            out.Put(c, 8);
        }
        last = c;
    };
    const size_t lengthMask = 0x7Fu >> (factor - 1);
    const size_t maxDistance = size_t(256) << factor;
    for (size_t pos = 0; pos < in.size();) {
        size_t len, dist;
        FindMatch(in, pos, maxDistance, lengthMask + 255 + 3, len, dist);
        if (len == 3 && dist <= 256) len = 0; // would code as V = 0, the literal 144
        if (len >= 3) {
            size_t code = len - 3, high = (dist - 1) >> 8;
            // The distance's high bits sit above the length. With factor 2, length 10 and distance
            // 600, code is 7 and high is 599 >> 8 = 2, so v is 2 << 6 | 7 = 135 and the low byte
            // sent last is 87.
            uint8_t v = uint8_t(high << (8 - factor) | std::min(code, lengthMask));
            put(144);
            put(v);
            // A full length field always announces this byte, so it is sent even when it is 0.
            if (code >= lengthMask) put(uint8_t(code - lengthMask));
            put(uint8_t((dist - 1) & 0xFF));
            pos += len;
        } else {
            put(in[pos]);
            // A plain 144 would be read as the start of a match, so a 0 follows it.
            if (in[pos] == 144) put(0);
            ++pos;
        }
    }
    return out.Bytes();
}

// Implode with a 4K or 8K dictionary, with or without the literal tree. The literal and
// distance trees give every value 8 and 6 bits; the length tree mixes 5, 6 and 7 bits.
struct SfCode {
    uint16_t code[256];
    uint8_t length[256];
};

inline void PutTree(BitWriter& out, const std::vector<uint8_t>& lengths, SfCode& sf) {
    std::vector<uint8_t> desc;
    for (size_t i = 0; i < lengths.size();) {
        size_t n = 1;
        while (n < 16 && i + n < lengths.size() && lengths[i + n] == lengths[i]) ++n;
        // Each byte describes up to 16 equal lengths, both parts stored less one, so lengths must
        // be 1 to 16.
        desc.push_back(uint8_t((n - 1) << 4 | (lengths[i] - 1)));
        i += n;
    }
    out.Put(uint32_t(desc.size() - 1), 8);
    for (uint8_t b : desc) out.Put(b, 8);
    // Codes as the format assigns them: sorted by length then value, counted from the end.
    std::vector<int> order(lengths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lengths[a] < lengths[b]; });
    uint16_t code = 0, step = 0;
    int last = 0;
    // Codes are built at the top of 16 bits and then shifted down to their length. In the length
    // tree used by Implode, symbol 63 gets 0; after 32 steps of 512, symbol 31 gets 0x4000 >> 10 =
    // 16 in 6 bits.
    for (size_t k = order.size(); k-- > 0;) {
        int v = order[k];
        code = uint16_t(code + step);
        if (lengths[v] != last) last = lengths[v], step = uint16_t(1u << (16 - last));
        sf.code[v] = uint16_t(code >> (16 - lengths[v]));
        sf.length[v] = lengths[v];
    }
}

inline void PutSymbol(BitWriter& out, const SfCode& sf, int v) {
    // Codes go out highest bit first, so they are sent bit by bit; one Put of the whole code would
    // reverse them.
    for (int i = sf.length[v] - 1; i >= 0; --i) out.Put((sf.code[v] >> i) & 1, 1);
}

inline std::vector<uint8_t> Implode(const std::vector<uint8_t>& in, bool dict8K, bool literalTree) {
    const int lowBits = dict8K ? 7 : 6;
    const size_t minLength = literalTree ? 3 : 2;
    BitWriter out;
    SfCode lit{}, len{}, dist{};
    if (literalTree) PutTree(out, std::vector<uint8_t>(256, 8), lit);
    // 16 codes of 5 bits, 16 of 6 and 32 of 7 fill the code space exactly: 1/2 + 1/4 + 1/4.
    std::vector<uint8_t> lengthLengths(64, 7);
    std::fill(lengthLengths.begin(), lengthLengths.begin() + 16, 5);
    std::fill(lengthLengths.begin() + 16, lengthLengths.begin() + 32, 6);
    PutTree(out, lengthLengths, len);
    PutTree(out, std::vector<uint8_t>(64, 6), dist);
    for (size_t pos = 0; pos < in.size();) {
        size_t n, d;
        FindMatch(in, pos, size_t(64) << lowBits, minLength + 63 + 255, n, d);
        if (n >= minLength) {
            out.Put(0, 1);
            out.Put(uint32_t(d - 1) & ((1u << lowBits) - 1), lowBits);
            PutSymbol(out, dist, int((d - 1) >> lowBits));
            size_t code = n - minLength;
            // With the literal tree, length 100 gives code 97: symbol 63, then 97 - 63 = 34 in the
            // extra byte. A code of exactly 63 sends a 0 there.
            PutSymbol(out, len, int(std::min<size_t>(code, 63)));
            if (code >= 63) out.Put(uint32_t(code - 63), 8);
            pos += n;
        } else {
            out.Put(1, 1);
            if (literalTree)
                PutSymbol(out, lit, in[pos]);
            else
                out.Put(in[pos], 8);
            ++pos;
        }
    }
    return out.Bytes();
}

// A zip file with one entry of the given method, flags and compressed data.
inline void WriteZip(const std::string& path, const std::string& name, uint16_t method,
                     uint16_t flags, const std::vector<uint8_t>& packed,
                     const std::vector<uint8_t>& plain) {
    uint32_t crc = 0xFFFFFFFF;
    AbUpdateCRCBuffer(crc, plain.data(), int32_t(plain.size()));
    crc = ~crc;
    std::vector<uint8_t> z;
    auto u16 = [&](uint32_t v) { z.push_back(uint8_t(v)), z.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // These fields stand in the same order in the local header and the central directory, which
    // only puts one more version field in front.
    auto common = [&] {
        u16(10), u16(flags), u16(method), u16(0), u16(0x21), u32(crc);
        u32(uint32_t(packed.size())), u32(uint32_t(plain.size())), u16(uint16_t(name.size()));
        u16(0);
    };
    u32(0x04034b50);
    common();
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), packed.begin(), packed.end());
    uint32_t cd = uint32_t(z.size());
    u32(0x02014b50), u16(10);
    common();
    // The last value is the offset of the local header, 0 because the only entry starts the file.
    u16(0), u16(0), u16(0), u32(0), u32(0);
    z.insert(z.end(), name.begin(), name.end());
    // Measured before the end record is appended, which must not count as part of the directory.
    uint32_t cdSize = uint32_t(z.size()) - cd;
    u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(cdSize), u32(cd), u16(0);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // unzip opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(z.data()), std::streamsize(z.size()));
}

} // namespace legacyencode
