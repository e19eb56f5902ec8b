#include "classlib/datetimetext.h"

#include <gtest/gtest.h>

#ifndef _WIN32
// Without regional settings the text takes the US form the install log examples show.
TEST(DateTimeText, PosixHostUsesTheUsForm) {
    TDateTimeParts when;
    when.Year = 2005;
    when.Month = 3;
    when.Day = 14;
    when.Hour = 14;
    when.Minute = 7;
    when.Second = 31;
    EXPECT_EQ(DateTimeToStr(when), "3/14/2005 2:07:31 PM");
    when.Hour = 0;
    EXPECT_EQ(DateTimeToStr(when), "3/14/2005 12:07:31 AM");
    when.Minute = when.Second = 0;
    EXPECT_EQ(DateTimeToStr(when), "3/14/2005");
}
#endif
