#include "platform/kit/KitDateTime.h"

#include <gtest/gtest.h>

using namespace pdv;

TEST(KitDateTime, EncodesDelphiDayNumbers)
{
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 12), 45351.5);
    const auto p = DecodeDateTime(EncodeDateTime(2026, 12, 15, 23, 59, 59, 999));
    EXPECT_EQ(p.year, 2026); EXPECT_EQ(p.day, 15); EXPECT_EQ(p.hour, 23); EXPECT_EQ(p.msec, 999);
}

TEST(KitDateTime, FixedFormatsAndParsing)
{
    const TDateTime v = EncodeDateTime(2019, 3, 7, 8, 5, 9);
    EXPECT_EQ(FormatIsoDateTime(v), "2019-03-07T08:05:09");
    EXPECT_EQ(FormatBrDateTime(v), "07/03/2019 08:05:09");
    EXPECT_EQ(*ParseDateTime("2019-03-07T08:05:09-03:00"), v);
    EXPECT_EQ(*ParseDateTime("07/03/2019 08:05:09"), v);
    EXPECT_EQ(*ParseDateTime("2019-03-07"), EncodeDateTime(2019, 3, 7));
    for (const char* bad : {"", "2019-02-30", "31/04/2020", "2019-13-01", "abc"})
        EXPECT_FALSE(ParseDateTime(bad)) << bad;
}
