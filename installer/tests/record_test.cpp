#include "installrecord.h"
#include "registrywriter.h"

#include "registry.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace setup;

namespace {

struct Warnings {
    std::vector<std::string> Lines;
    WarningSink Sink() {
        return [this](const std::string& w) { Lines.push_back(w); };
    }
};

TEST(VersionRules, ByteWiseComparison) {
    struct Case {
        const char* a;
        const char* b;
        bool greater;
    } cases[] = {
        {"2.8", "2.10", true},    {"2.10", "2.8", false}, {"2.26", "2.26", false},
        {"", "2.26", false},      {"2.26", "", true},     {"a", "B", true},
        {"2.26.1", "2.26", true}, {"\xe9", "z", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionGreaterBytewise(c.a, c.b), c.greater) << c.a << " vs " << c.b;
}

TEST(VersionRules, VersionNumbersUseADotWhateverTheLocale) {
    EXPECT_DOUBLE_EQ(VersionNumber("02.26"), 2.26);
    EXPECT_DOUBLE_EQ(VersionNumber("0"), 0.0);
    EXPECT_DOUBLE_EQ(VersionNumber("0.26"), 0.26);
    for (const char* bad : {"", "2.2.6", "2,26", "0x10", "inf", "2.26a", "."})
        EXPECT_THROW(VersionNumber(bad), std::exception) << bad;
}

} // namespace
