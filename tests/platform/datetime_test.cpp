/*
 * Checks the date-time conversions by feeding fixed dates and texts through encode, decode, parse
 * and format, and comparing each result with a known value. Date-times are doubles counting days,
 * with the time of day as the fraction. Text that is not a valid date comes back as an empty
 * optional, and an offset is held beside the clock time instead of being applied to it.
 */
#include "platform/kit/KitDateTime.h"

#include <gtest/gtest.h>

using namespace pdv;

TEST(KitDateTime, EncodesDelphiDayNumbers)
{
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 12), 45351.5);
    // The last millisecond of a day: a decode that rounded the fraction up would give day 16 at
    // hour 0.
    const auto p = DecodeDateTime(EncodeDateTime(2026, 12, 15, 23, 59, 59, 999));
    EXPECT_EQ(p.year, 2026); EXPECT_EQ(p.day, 15); EXPECT_EQ(p.hour, 23); EXPECT_EQ(p.msec, 999);
}

TEST(KitDateTime, FixedFormatsAndParsing)
{
    const TDateTime v = EncodeDateTime(2019, 3, 7, 8, 5, 9);
    EXPECT_EQ(FormatIsoDateTime(v), "2019-03-07T08:05:09");
    EXPECT_EQ(FormatBrDateTime(v), "07/03/2019 08:05:09");
    // The offset is accepted but does not shift the result, which stays 08:05:09.
    EXPECT_EQ(*ParseDateTime("2019-03-07T08:05:09-03:00"), v);
    EXPECT_EQ(*ParseDateTime("07/03/2019 08:05:09"), v);
    EXPECT_EQ(*ParseDateTime("2019-03-07"), EncodeDateTime(2019, 3, 7));
    for (const char* bad : {"", "2019-02-30", "31/04/2020", "2019-13-01", "abc"})
        EXPECT_FALSE(ParseDateTime(bad)) << bad;
}

// The layouts' date-times keep the offset they were written with: the clock
// time stays what the document shows, the instant is computed from both.
TEST(KitDateTime, OffsetIsKeptAndGivesTheInstant)
{
    // An empty offset means the text named none, which differs from Z, read as offset 0.
    struct Row { const char* in; TDateTime local; std::optional<int> offset; };
    const TDateTime t = EncodeDateTime(2026, 5, 10, 7, 28, 14);
    const Row rows[] = {
        {"2026-05-10T07:28:14-04:00", t, -240},
        {"2026-05-10T07:28:14-03:00", t, -180},
        {"2026-05-10T07:28:14+05:30", t, 330},
        {"2026-05-10T07:28:14Z", t, 0},
        {"2026-05-10T07:28:14", t, std::nullopt},
        {"2026-05-10T07:28:14.250-02:00", EncodeDateTime(2026, 5, 10, 7, 28, 14, 250), -120},
        {"2026-05-10", EncodeDateTime(2026, 5, 10), std::nullopt},
        {"10/05/2026 07:28:14", t, std::nullopt},
    };
    for (const Row& r : rows) {
        const auto v = ParseDateTimeOffset(r.in);
        ASSERT_TRUE(v) << r.in;
        // Exact comparison: parsing must yield the very double EncodeDateTime gives.
        EXPECT_EQ(v->local, r.local) << r.in;
        EXPECT_EQ(v->offsetMinutes, r.offset) << r.in;
    }
    for (const char* bad : {"2026-05-10T07:28:14-4:00", "2026-05-10T07:28:14-04", "2026-05-10T07:28:14-15:00",
                            "2026-05-10T07:28:14-04:60", "2026-05-10T24:00:00", "2026-05-10T07:28:14 -04:00",
                            "2026-05-10T07:28:14-04:00x", "2026-5-10", "2026-05-10T-1:28:14", "2026-05-10T07:28:1",
                            "2026-05-10T07:28:14.", "10/05/2026 7:28"})
        EXPECT_FALSE(ParseDateTimeOffset(bad)) << bad;
    // 07:28:14 at -04:00 and 08:28:14 at -03:00 are the same instant, 11:28:14 UTC.
    const auto am = *ParseDateTimeOffset("2026-05-10T07:28:14-04:00");
    const auto sp = *ParseDateTimeOffset("2026-05-10T08:28:14-03:00");
    // The -180 argument must not override a parsed offset: used for the first value, it would give
    // 10:28:14, not 11:28:14.
    EXPECT_NEAR(am.Utc(-180), sp.Utc(-180), 1e-9);
    EXPECT_NEAR(am.Utc(-180), EncodeDateTime(2026, 5, 10, 11, 28, 14), 1e-9);
    EXPECT_EQ(FormatIsoDateTimeOffset(am.local, *am.offsetMinutes), "2026-05-10T07:28:14-04:00");
    EXPECT_EQ(FormatUtcOffset(330), "+05:30");
    // Zero is written as +00:00, so text read with Z does not come back unchanged.
    EXPECT_EQ(FormatUtcOffset(0), "+00:00");
}
