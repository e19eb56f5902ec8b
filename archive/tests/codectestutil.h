// Running the reference tools, and decoding a buffer with one of the byte-oriented decoders.
#pragma once

#include "archive/codec/codecinput.h"
#include "classlib/exceptions.h"
#include "classlib/streams.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace codectest {

inline bool Have(const char* tool) {
#ifdef _WIN32
    (void)tool;
    return false; // the tools run natively only
#else
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

inline int Shell(const std::string& folder, const std::string& command) {
    return std::system(("cd '" + folder + "' && (" + command + ") >/dev/null 2>&1").c_str());
}

struct Decoded {
    std::string data, error;
    uint32_t crc = 0;
};

// Runs decode(input, output) on packed; an exception's message lands in error.
template <class F> Decoded Decode(const std::string& packed, const char* method, F decode) {
    TMemoryStream source, dest;
    source.Write(packed.data(), int32_t(packed.size()));
    source.SetPosition(0);
    Decoded d;
    try {
        TAbCodecInput in(&source, int64_t(packed.size()), nullptr, method);
        d.crc = decode(in, dest);
    } catch (const Exception& e) {
        d.error = e.Message();
    }
    d.data.assign(dest.Bytes().begin(), dest.Bytes().end());
    return d;
}

// Sample inputs: text, noise, long runs and runs of every length, of about size bytes.
inline std::string Text(size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; i++)
        s += "line " + std::to_string(i * 37 % 1000) + " of some text, number " +
             std::to_string(i) + "\n";
    s.resize(size);
    return s;
}
inline std::string Noise(size_t size, uint32_t seed = 12345) {
    std::string s(size, '\0');
    for (char& c : s) c = char((seed = seed * 1103515245 + 12345) >> 23);
    return s;
}
inline std::string Runs(size_t size) {
    std::string s;
    for (int n = 1; s.size() < size; n = n % 700 + 1)
        s += std::string(size_t(n), char('a' + n % 7));
    s.resize(size);
    return s;
}

} // namespace codectest
