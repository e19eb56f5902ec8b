// Where tests find their data and a scratch folder, spelled for the host's file API.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testpaths {

// A path below the shared fixtures folder, e.g. Fixture("zip/oldunzip/example-s.zip").
// Under Wine the Unix path is reached through drive Z:.
inline std::string Fixture(const std::string& relative) {
#ifdef _WIN32
    std::string p = std::string("Z:") + TARNWICK_FIXTURES + "/" + relative;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
#else
    return std::string(TARNWICK_FIXTURES) + "/" + relative;
#endif
}

// A path below the test module's own data folder (tests/data).
inline std::string TestData(const std::string& relative) {
#ifdef _WIN32
    std::string p = std::string("Z:") + TARNWICK_TESTDATA + "/" + relative;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
#else
    return std::string(TARNWICK_TESTDATA) + "/" + relative;
#endif
}

} // namespace testpaths
