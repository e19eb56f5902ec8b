// Test-only: zip entries in each method, built in memory for zipbuilder::Build.
#pragma once

#include "archive/tests/legacyencode.h"
#include "archive/tests/zipbuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zipbuilder {

// A deflate stream of one stored block: enough for the inflater and its password dialogue.
inline std::string StoredBlock(const std::string& data) {
    std::string s(1, '\x01');
    Put16(s, uint32_t(data.size()));
    Put16(s, uint32_t(~data.size() & 0xFFFF));
    return s + data;
}

inline Entry Deflated(const std::string& name, const std::string& data) {
    Entry e(name, data);
    e.method = 8;
    e.versionNeeded = 20;
    e.packed = StoredBlock(data);
    return e;
}

inline std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

inline Entry ShrunkEntry(const std::string& name, const std::string& data) {
    Entry e(name, data);
    e.method = 1;
    e.packed = Bytes(legacyencode::Shrink(std::vector<uint8_t>(data.begin(), data.end())));
    return e;
}

inline Entry ImplodedEntry(const std::string& name, const std::string& data) {
    Entry e(name, data);
    e.method = 6;
    e.flags = 2 | 4; // 8K dictionary, literal tree
    e.packed =
        Bytes(legacyencode::Implode(std::vector<uint8_t>(data.begin(), data.end()), true, true));
    return e;
}

// A deflate64 entry that holds data in its directory record but whose stream, one static
// block, decodes to a zero byte followed by copies of 65538 bytes until size is reached.
inline Entry Deflate64Bomb(const std::string& name, const std::string& data, uint64_t size) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) { // least significant bit first
        bits |= value << count;
        count += n;
        while (count >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Static Huffman codes are sent most significant bit first.
    auto code = [&](uint32_t c, int n) {
        for (int i = n - 1; i >= 0; --i) put((c >> i) & 1, 1);
    };
    put(1, 1);     // last block
    put(1, 2);     // static trees
    code(0x30, 8); // literal 0
    for (uint64_t done = 1; done < size; done += 65538) {
        code(0xC5, 8);  // length code 285: 3 + 16 extra bits in deflate64
        put(65535, 16); // 65538
        code(0, 5);     // distance 1
    }
    code(0, 7); // end of block (256)
    put(0, 7);
    Entry e(name, data);
    e.method = 9;
    e.versionNeeded = 21;
    e.packed = out;
    return e;
}

} // namespace zipbuilder
