/*
 * Reads dates and times in several layouts into TDateTime, a count of days whose fraction is the
 * time of day, and works out a Brazilian state's UTC offset at a given moment. The parsers cut the
 * text into pieces, turn these into numbers with a strict integer reader and check the ranges
 * before returning. They signal failure with std::invalid_argument and give 0 for empty text.
 */
#include "platform/kit/KitDateText.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/kit/KitStr.h"

namespace pdv {

int StrToIntStrict(std::string_view t) {
    std::string s = Trim(t);
    // Nine characters at most, sign included, keep the value within a 32-bit int (999999999 fits),
    // so std::stoi below cannot overflow.
    if (s.empty() || s.size() > 9) throw std::invalid_argument("'" + s + "' não é um valor inteiro válido");
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) throw std::invalid_argument("'" + s + "' não é um valor inteiro válido");
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') throw std::invalid_argument("'" + s + "' não é um valor inteiro válido");
    return std::stoi(s);
}

namespace {

// Forgives seconds that are not a number; a number out of range, such as 75, still passes through
// here and is refused by the caller's range check.
int secondsOrZero(std::string_view s) {
    try {
        return StrToIntStrict(s);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

TDateTime encodeChecked(int y, int m, int d, int hh, int nn, int ss) {
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before it indexes the table. February has 29 days there, and the leap
    // test then refuses the 29th in other years: 2023-02-29 fails, 2024-02-29 passes.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > mdays[m - 1] || (m == 2 && d == 29 && !leap) ||
        hh < 0 || hh > 23 || nn < 0 || nn > 59 || ss < 0 || ss > 59)
        throw std::invalid_argument("Data ou hora inválida");
    return EncodeDateTime(y, m, d, hh, nn, ss);
}

}  // namespace

// Takes fields by position: compact text has no separators ("143005"), otherwise one character of
// whatever kind stands between fields ("14:30:05"). Either way 14:30:00 is 52200 seconds, about
// 0.604 of a day.
TDateTime StrToHora(std::string_view text, bool compact) {
    const std::string s = Trim(text);
    if (s.empty()) return 0;
    const std::string_view v = s;
    int hh, nn, ss;
    if (compact) {
        hh = StrToIntStrict(v.substr(0, 2));
        // substr() throws std::out_of_range for a start past the end; the clamp yields empty text
        // instead, which the strict reader refuses with the exception callers expect.
        nn = StrToIntStrict(v.substr(std::min<std::size_t>(2, v.size()), 2));
        ss = v.size() > 4 ? secondsOrZero(v.substr(4, 2)) : 0;
    } else {
        hh = StrToIntStrict(v.substr(0, 2));
        nn = StrToIntStrict(v.substr(std::min<std::size_t>(3, v.size()), 2));
        ss = v.size() > 6 ? secondsOrZero(v.substr(6, 2)) : 0;
    }
    if (hh < 0 || hh > 23 || nn < 0 || nn > 59 || ss < 0 || ss > 59) throw std::invalid_argument("Hora inválida");
    return (hh * 3600.0 + nn * 60.0 + ss) / 86400.0;
}

// Of the pattern only the start matters: "YYYY" means year first, "MM" month first, anything else
// day first. "2024-03-15T10:20:30-03:00" splits at the T into "2024/03/15" and "10:20:30", keeping
// the clock time as written.
TDateTime StrToDateTimeFormato(std::string_view text, std::string_view pattern) {
    std::string s = ReplaceAll(UpperCase(Trim(text)), "Z", "");
    s = Trim(s);
    if (s.empty()) return 0;
    std::string date, time;
    auto cut = s.find('T');
    if (cut == std::string::npos) cut = s.find(' ');
    if (cut == std::string::npos) date = s;
    else { date = s.substr(0, cut); time = s.substr(cut + 1); }
    if (date.size() > 10) date.resize(10);
    // With dashes turned into slashes, the length tests and the splitting below deal with "/" and
    // "." alone.
    date = ReplaceAll(date, "-", "/");
    // the time ends at a time-zone offset; fractions of a second are dropped
    const auto tz = time.find_first_of("-+ ");
    if (tz != std::string::npos) time.resize(tz);
    const auto frac = time.find('.');
    if (frac != std::string::npos) time.resize(frac);

    const std::string pat = UpperCase(pattern);
    const bool yearFirst = pat.rfind("YYYY", 0) == 0;
    const bool monthFirst = pat.rfind("MM", 0) == 0;
    int y = 0, m = 0, d = 1;
    // A zero year such as "0000-00-00" means no date and must be caught here, because the range
    // check at the end would throw.
    if (date.find("0000") != std::string::npos) return 0;
    if (date.size() == 6) {  // year and month
        if (yearFirst) { y = StrToIntStrict(date.substr(0, 4)); m = StrToIntStrict(date.substr(4, 2)); }
        else { m = StrToIntStrict(date.substr(0, 2)); y = StrToIntStrict(date.substr(2, 4)); }
    } else if (date.size() == 7) {  // mm/yyyy or yyyy/mm
        // The separator's place decides the order, not the pattern: "03/2024" has it at index 2,
        // "2024/03" does not. The day stays 1.
        if (date[2] == '/' || date[2] == '.') { m = StrToIntStrict(date.substr(0, 2)); y = StrToIntStrict(date.substr(3, 4)); }
        else { y = StrToIntStrict(date.substr(0, 4)); m = StrToIntStrict(date.substr(5, 2)); }
    } else if (date.size() == 8 && StrIsNumber(date)) {
        y = StrToIntStrict(date.substr(0, 4));
        m = StrToIntStrict(date.substr(4, 2));
        d = StrToIntStrict(date.substr(6, 2));
    } else {
        char sep = '/';
        if (date.find('/') == std::string::npos) sep = date.find('.') != std::string::npos ? '.' : '/';
        std::string parts[3];
        int n = 0;
        std::size_t start = 0;
        // Ends after three parts or at the last separator, so "15/03" leaves n at 2 and is refused
        // below.
        while (n < 3) {
            const auto p = date.find(sep, start);
            parts[n++] = date.substr(start, p == std::string::npos ? std::string::npos : p - start);
            if (p == std::string::npos) break;
            start = p + 1;
        }
        if (n != 3) throw std::invalid_argument("'" + std::string(text) + "' não é uma data válida");
        if (yearFirst) { y = StrToIntStrict(parts[0]); m = StrToIntStrict(parts[1]); d = StrToIntStrict(parts[2]); }
        else if (monthFirst) { m = StrToIntStrict(parts[0]); d = StrToIntStrict(parts[1]); y = StrToIntStrict(parts[2]); }
        else { d = StrToIntStrict(parts[0]); m = StrToIntStrict(parts[1]); y = StrToIntStrict(parts[2]); }
    }
    int hh = 0, nn = 0, ss = 0;
    if (!time.empty()) {
        hh = StrToIntStrict(time.substr(0, 2));
        nn = time.size() > 3 ? StrToIntStrict(time.substr(3, 2)) : 0;
        ss = time.size() > 6 ? StrToIntStrict(time.substr(6, 2)) : 0;
    }
    return encodeChecked(y, m, d, hh, nn, ss);
}

}  // namespace pdv

namespace pdv {

namespace {
// Day of the n-th Sunday of a month (n from 1).
int nthSunday(int y, int m, int n) {
    const TDateTime first = EncodeDateTime(y, m, 1);
    // TDateTime 0 (1899-12-30) was a Saturday
    const int dow = static_cast<int>(static_cast<long long>(first) % 7);  // 0 Saturday .. 6 Friday
    // Days from the 1st to the first Sunday: 1 from a Saturday (0), 0 from a Sunday (1), 2 from a
    // Friday (6). October 2017 began on a Sunday, so its third Sunday is 1 + 0 + 14 = 15.
    const int toSunday = (8 - dow) % 7;
    return 1 + toSunday + 7 * (n - 1);
}

// Summer time between its start (third Sunday of October; first Sunday of
// November in 2018) and its end (third Sunday of February), 2008 to 2019.
bool horarioDeVerao(TDateTime t) {
    const auto p = DecodeDateTime(t);
    const int y = p.year;
    if (y < 2008 || y > 2019) return false;
    // A season runs across the new year, so January and February are compared with its end and the
    // months from October with its start. The start day counts from midnight; the end day no
    // longer does.
    if (p.month <= 2 && y >= 2009) {
        const TDateTime end = EncodeDateTime(y, 2, nthSunday(y, 2, 3));
        return t < end;
    }
    if (y >= 2008 && y <= 2018 && p.month >= 10) {
        const TDateTime start = y == 2018 ? EncodeDateTime(y, 11, nthSunday(y, 11, 1))
                                          : EncodeDateTime(y, 10, nthSunday(y, 10, 3));
        return t >= start;
    }
    return false;
}
}  // namespace

// A code not listed gets -3. "SP" on 10 January 2018 falls in summer time, so -3 becomes -2 and
// the result is "-02:00".
std::string FusoHorarioUF(std::string_view uf, TDateTime momento) {
    const std::string u = UpperCase(uf);
    int offset = -3;
    if (u == "AC") offset = -5;
    else if (u == "AM" || u == "MS" || u == "MT" || u == "RO" || u == "RR") offset = -4;
    static const char* dst[] = {"RS", "SC", "PR", "SP", "RJ", "ES", "MG", "GO", "MS", "MT", "DF"};
    for (const char* d : dst)
        if (u == d && horarioDeVerao(momento)) { ++offset; break; }
    char buf[8];
    // The minus sign is part of the format, which holds because the offset stays between -5 and
    // -2; the six characters and the terminator fit the buffer.
    std::snprintf(buf, sizeof buf, "-%02d:00", -offset);
    return buf;
}

}  // namespace pdv
