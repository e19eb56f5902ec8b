#include "utils.h"

#include <gtest/gtest.h>

namespace {

TEST(Utils, Percentage) {
    struct {
        int32_t portion, total;
        int expected;
    } cases[] = {
        {1, 3, 33},
        {2, 3, 66},
        {0, 0, 0},
        {5, 5, 100},
        {7, 5, 100},
        {3, -1, 0},
        {0, 10, 0},
        {-1, 3, 0},
        {10000000, 20000000, 50},
        {16384000, 16384001, 100}, // equal after scaling by 256
        {16383999, 16384000, 99},  // at the threshold: not scaled
        {0x7FFFFFFE, 0x7FFFFFFF, 100},
        {0x3FFFFFFF, 0x7FFFFFFF, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbPercentage(c.portion, c.total), c.expected) << c.portion << "/" << c.total;
}

} // namespace
