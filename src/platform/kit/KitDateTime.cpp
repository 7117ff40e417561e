/*
 * Converts between calendar dates and day counts, and builds clock reading, formatting and parsing
 * on that pair. EncodeDateTime and DecodeDateTime meet at whole days since 1970, shifted by
 * kEpochOffset; the formatters of a TDateTime decode it first, and the parser encodes only after
 * checking the parts. Work with the machine's zone goes through the C library's tm structure,
 * where years count from 1900 and months from 0, so those shifts return wherever parts cross over.
 * Nothing is remembered between calls.
 */
#include "platform/kit/KitDateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include <sys/time.h>

namespace pdv {

namespace {
// Days from civil (Howard Hinnant's algorithm), relative to 1970-01-01.
std::int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    // January and February count as months of the previous year, so the leap day comes last and
    // one formula gives the month starts. 2024-05-10 gives era 5, yoe 24, doy 70, doe 8836 and the
    // result 19853.
    y -= m <= 2;
    // Integer division truncates toward zero; taking 399 off a negative year first makes it round
    // down to the right 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

// Inverse of daysFromCivil: 19853 becomes 739321, then era 5, doe 8836, yoe 24, doy 70, mp 2,
// which is 2024-05-10. mp counts from March, so January and February get their year back at the
// end.
void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

constexpr std::int64_t kEpochOffset = 25569;  // 1970-01-01 - 1899-12-30 in days

bool validDate(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int md = mdays[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) md = 29;
    return d <= md;
}
}  // namespace

// Ranges are not checked here: 31 February 2024 would come out as 2 March, so text must be
// validated before the call. Noon on 2024-05-10 is 19853 + 25569 + 0.5 = 45422.5.
TDateTime EncodeDateTime(int y, int m, int d, int hh, int nn, int ss, int ms)
{
    const double days = double(daysFromCivil(y, unsigned(m), unsigned(d)) + kEpochOffset);
    const double frac = (hh * 3600000.0 + nn * 60000.0 + ss * 1000.0 + ms) / 86400000.0;
    return days + frac;
}

DateTimeParts DecodeDateTime(TDateTime v)
{
    DateTimeParts p;
    // Work in whole milliseconds so 23:59:59.9995 does not become 24:00.
    const std::int64_t totalMs = std::int64_t(std::llround(v * 86400000.0));
    std::int64_t days = totalMs / 86400000;
    std::int64_t ms = totalMs % 86400000;
    // The remainder of a negative total is negative; borrowing a day keeps the time of day
    // positive. -0.25 decodes as 1899-12-29 18:00.
    if (ms < 0) { ms += 86400000; --days; }
    civilFromDays(days - kEpochOffset, p.year, p.month, p.day);
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.msec = int(ms % 1000);
    return p;
}

// The tolerance is about 0.09 ms, so rounding residue still counts as no date.
bool IsZeroDate(TDateTime v) { return std::fabs(v) < 1e-9; }
// The same tolerance puts a value that rounding left a hair below midnight on the new day.
TDateTime DateOf(TDateTime v) { return std::floor(v + 1e-9); }
TDateTime TimeOf(TDateTime v) { return v - DateOf(v); }

TDateTime Now()
{
    // One reading supplies both the seconds and the milliseconds, so they belong to the same
    // instant.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, int(ts.tv_nsec / 1000000));
}

TDateTime Today() { return DateOf(Now()); }

TDateTime UtcToLocal(TDateTime utc)
{
    const auto p = DecodeDateTime(utc);
    // The seconds are counted by hand because mktime would take these UTC parts as local time.
    // time_t has whole seconds here, so msec goes around it and is put back below.
    const std::time_t t =
        std::time_t((daysFromCivil(p.year, unsigned(p.month), unsigned(p.day))) * 86400 +
                    p.hour * 3600 + p.minute * 60 + p.second);
    std::tm tm{};
    localtime_r(&t, &tm);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, p.msec);
}

TDateTime LocalToUtc(TDateTime local)
{
    const auto p = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // -1 makes mktime decide from the zone rules whether summer time applies; 0 would declare
    // standard time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm u{};
    gmtime_r(&t, &u);
    return EncodeDateTime(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min,
                          u.tm_sec, p.msec);
}

std::string FormatIsoDate(TDateTime v)
{
    const auto p = DecodeDateTime(v);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", p.year, p.month, p.day);
    return b;
}

std::string FormatIsoDateTime(TDateTime v)
{
    const auto p = DecodeDateTime(v);
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return b;
}

std::string FormatTime(TDateTime v)
{
    const auto p = DecodeDateTime(v);
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return b;
}

std::string FormatBrDate(TDateTime v)
{
    const auto p = DecodeDateTime(v);
    char b[16];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d", p.day, p.month, p.year);
    return b;
}

std::string FormatBrDateTime(TDateTime v) { return FormatBrDate(v) + " " + FormatTime(v); }

namespace {

// Exactly n ASCII digits at s[pos..]; advances pos.
bool digits(std::string_view s, std::size_t& pos, int n, int& out)
{
    if (pos + std::size_t(n) > s.size()) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[pos + std::size_t(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // pos and out change only on success, so after a failure the caller can try something else at
    // the same place.
    pos += std::size_t(n);
    out = v;
    return true;
}

// A mismatch leaves pos where it was, which is how ParseDateTimeOffset probes for optional parts.
bool literal(std::string_view s, std::size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

TDateTime TDateTimeOffset::Utc(int fallbackOffsetMinutes) const
{
    // Offsets west of Greenwich are negative, so subtracting moves forward: 10:20 at -180 minutes
    // is 13:20 UTC.
    return local - double(offsetMinutes.value_or(fallbackOffsetMinutes)) / (24.0 * 60.0);
}

std::optional<TDateTimeOffset> ParseDateTimeOffset(std::string_view s)
{
    int y = 0, m = 0, d = 0, hh = 0, nn = 0, ss = 0, ms = 0;
    std::size_t pos = 0;
    TDateTimeOffset r;
    // Four digits and a dash settle on the ISO form, and a later error then ends the parse.
    // Otherwise reading restarts at position 0 as dd/mm/yyyy.
    if (digits(s, pos, 4, y) && literal(s, pos, '-')) {
        if (!digits(s, pos, 2, m) || !literal(s, pos, '-') || !digits(s, pos, 2, d)) return std::nullopt;
        if (pos < s.size()) {
            if (s[pos] != 'T' && s[pos] != ' ') return std::nullopt;
            ++pos;
            if (!digits(s, pos, 2, hh) || !literal(s, pos, ':') || !digits(s, pos, 2, nn)) return std::nullopt;
            if (literal(s, pos, ':')) {
                if (!digits(s, pos, 2, ss)) return std::nullopt;
                if (literal(s, pos, '.')) {
                    int n = 0, frac = 0;
                    // Digits after the third are consumed but dropped without rounding, and short
                    // fractions are padded: ".5" gives 500, ".1239" gives 123.
                    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++n)
                        if (n < 3) frac = frac * 10 + (s[pos] - '0');
                    if (n == 0) return std::nullopt;
                    for (int k = n; k < 3; ++k) frac *= 10;
                    ms = frac;
                }
            }
            // A zone is accepted only after a time, so "2024-05-10Z" fails. Without one,
            // offsetMinutes stays empty and Utc uses its fallback.
            if (literal(s, pos, 'Z')) {
                r.offsetMinutes = 0;
            } else if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) {
                const int sinal = s[pos] == '-' ? -1 : 1;
                ++pos;
                int oh = 0, om = 0;
                if (!digits(s, pos, 2, oh) || !literal(s, pos, ':') || !digits(s, pos, 2, om)) return std::nullopt;
                if (oh > 14 || om > 59 || (oh == 14 && om != 0)) return std::nullopt;
                r.offsetMinutes = sinal * (oh * 60 + om);
            }
        }
    } else {
        pos = 0;
        if (!digits(s, pos, 2, d) || !literal(s, pos, '/') || !digits(s, pos, 2, m) || !literal(s, pos, '/') ||
            !digits(s, pos, 4, y))
            return std::nullopt;
        if (pos < s.size()) {
            if (!literal(s, pos, ' ') || !digits(s, pos, 2, hh) || !literal(s, pos, ':') || !digits(s, pos, 2, nn))
                return std::nullopt;
            if (literal(s, pos, ':') && !digits(s, pos, 2, ss)) return std::nullopt;
        }
    }
    if (pos != s.size()) return std::nullopt;
    // This must come before EncodeDateTime, which would silently roll an impossible date over. A
    // leap second (60) is refused too.
    if (!validDate(y, m, d) || hh > 23 || nn > 59 || ss > 59) return std::nullopt;
    r.local = EncodeDateTime(y, m, d, hh, nn, ss, ms);
    return r;
}

std::optional<TDateTime> ParseDateTime(const std::string& s)
{
    const auto v = ParseDateTimeOffset(s);
    if (!v) return std::nullopt;
    return v->local;
}

std::string FormatUtcOffset(int minutes)
{
    // The sign is taken apart from the hours because -30 / 60 is 0 and would lose it; -30 gives
    // "-00:30".
    const int a = minutes < 0 ? -minutes : minutes;
    char b[16];
    std::snprintf(b, sizeof b, "%c%02d:%02d", minutes < 0 ? '-' : '+', (a / 60) % 100, a % 60);
    return b;
}

std::string FormatIsoDateTimeOffset(TDateTime local, int offsetMinutes)
{
    return FormatIsoDateTime(local) + FormatUtcOffset(offsetMinutes);
}

std::string AgoraComMilissegundos(const char* formato)
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    localtime_r(&tv.tv_sec, &t);
    char buf[64];
    std::strftime(buf, sizeof buf, formato, &t);
    char ms[8];
    std::snprintf(ms, sizeof ms, ":%03d", static_cast<int>(tv.tv_usec / 1000));
    return std::string(buf) + ms;
}

}  // namespace pdv

namespace pdv {

std::string FormatDateTimeStrftime(TDateTime v, const char* formato)
{
    const DateTimeParts p = DecodeDateTime(v);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    std::string f(formato ? formato : "");
    char ms[8];
    std::snprintf(ms, sizeof ms, "%03d", p.msec);
    // strftime has no portable "%f", so it is filled in beforehand. The replacement holds only
    // digits, so the search ends.
    for (std::size_t i; (i = f.find("%f")) != std::string::npos;) f.replace(i, 2, ms);
    char buf[256];
    const std::size_t n = std::strftime(buf, sizeof buf, f.c_str(), &tm);
    // strftime returns 0 when the result does not fit, leaving buf unspecified; using n then gives
    // an empty string.
    return std::string(buf, n);
}

}  // namespace pdv
