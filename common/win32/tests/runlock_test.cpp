#include "common/win32/runlock.h"

#include "common/win32/tests/otherrun.h"

#include <gtest/gtest.h>

#include <thread>

using tarnwick::TRunLock;

TEST(RunLock, OneHolderAtATime) {
    {
        TRunLock mine;
        ASSERT_TRUE(mine.Taken());
        TRunLock again; // the same run asking twice
        EXPECT_TRUE(again.Taken());
        LockHeldElsewhere other;
        EXPECT_FALSE(other.Taken);
    }
    // Let go: the next run takes it.
    LockHeldElsewhere other;
    EXPECT_TRUE(other.Taken);
    TRunLock mine;
    EXPECT_FALSE(mine.Taken());
}

TEST(RunLock, AHolderThatEndedWithoutLettingGoLeavesItFree) {
    std::thread([] { new TRunLock; }).join(); // held by a thread that is gone
    TRunLock mine;
    EXPECT_TRUE(mine.Taken());
}
