// Helpers for inflate tests: run Inflate over bytes, and write hand-made deflate streams.
#pragma once

#include "archive/codec/dfhuffman.h"
#include "archive/codec/inflate.h"
#include "classlib/exceptions.h"
#include "classlib/streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace inflatetest {

// A memory source that hands its bytes out by Read, as a file does, instead of lending them.
class TCopyingStream : public TMemoryStream {
public:
    const uint8_t* DirectRead(int64_t& count) override {
        count = 0;
        return nullptr;
    }
};

// One that hands out at most piece bytes a read, as a pipe may.
class TTrickleStream : public TCopyingStream {
public:
    explicit TTrickleStream(int32_t piece) : piece_(piece) {}
    int32_t Read(void* buffer, int32_t count) override {
        return TMemoryStream::Read(buffer, count < piece_ ? count : piece_);
    }

private:
    int32_t piece_;
};

struct Result {
    std::vector<uint8_t> output;
    uint32_t checksum = 0;
    int64_t sourcePosition = 0;
};

inline Result RunInflate(const std::vector<uint8_t>& input, TAbDeflateHelper* settings = nullptr,
                         size_t start = 0) {
    TMemoryStream source, dest;
    if (!input.empty()) source.Write(input.data(), static_cast<int32_t>(input.size()));
    source.SetPosition(static_cast<int64_t>(start));
    Result r;
    r.checksum = Inflate(&source, &dest, settings);
    r.output = dest.Bytes();
    r.sourcePosition = source.Position();
    return r;
}

inline Result Run64(const std::vector<uint8_t>& input) {
    TAbDeflateHelper h;
    h.dhSetOptions(dfc_UseDeflate64);
    return RunInflate(input, &h);
}

// The message Inflate raises for a cause, or "" when it succeeds.
inline std::string ErrorOf(const std::vector<uint8_t>& input, bool deflate64 = false) {
    try {
        if (deflate64)
            Run64(input);
        else
            RunInflate(input);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

inline std::string Cause(const std::string& cause) {
    return "Inflate error, possibly a corrupted compressed stream. (Internal cause: " + cause + ")";
}

// Packs bits least significant first, as deflate does.
class BitWriter {
public:
    void Put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (bit_ == 0) bytes_.push_back(0);
            if (value >> i & 1) bytes_.back() |= static_cast<uint8_t>(1 << bit_);
            bit_ = (bit_ + 1) & 7;
        }
    }
    // A Huffman code, most significant bit of the code first.
    void PutCode(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Put(code >> i & 1, 1);
    }
    // A symbol of the fixed literal/length code or the fixed distance code.
    void PutFixedLiteral(int symbol) {
        uint32_t e = AbStaticLiteralTree().Encode(symbol);
        Put(e & 0xFFFF, static_cast<int>((e >> 16) & 0xFF));
    }
    void PutFixedDistance(int symbol) {
        uint32_t e = AbStaticDistanceTree().Encode(symbol);
        Put(e & 0xFFFF, static_cast<int>((e >> 16) & 0xFF));
    }
    // Whole bytes after the current one (a stored block's header and data).
    void PutBytes(const std::vector<uint8_t>& v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        bit_ = 0;
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int bit_ = 0;
};

// Canonical codes for a set of lengths (RFC 1951, 3.2.2).
inline std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[16] = {};
    for (int l : lengths) ++count[l];
    count[0] = 0;
    uint32_t next[16] = {}, code = 0;
    for (int bits = 1; bits < 16; ++bits) next[bits] = code = (code + count[bits - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// The header of a dynamic block: the counts, the code-length code and a sequence of
// code-length symbols with their extra values.
struct LengthSymbol {
    int symbol, extra;
};

inline void PutDynamicHeader(BitWriter& w, int hlit, int hdist, const std::vector<int>& clLengths,
                             const std::vector<LengthSymbol>& sequence) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.Put(static_cast<uint32_t>(hlit - 257), 5);
    w.Put(static_cast<uint32_t>(hdist - 1), 5);
    w.Put(19 - 4, 4);
    for (int i = 0; i < 19; ++i) w.Put(static_cast<uint32_t>(clLengths[order[i]]), 3);
    std::vector<uint32_t> codes = CanonicalCodes(clLengths);
    for (const LengthSymbol& s : sequence) {
        w.PutCode(codes[s.symbol], clLengths[s.symbol]);
        if (s.symbol == 16) w.Put(static_cast<uint32_t>(s.extra), 2);
        if (s.symbol == 17) w.Put(static_cast<uint32_t>(s.extra), 3);
        if (s.symbol == 18) w.Put(static_cast<uint32_t>(s.extra), 7);
    }
}

} // namespace inflatetest
