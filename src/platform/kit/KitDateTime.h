#pragma once
// Date-time as the fiscal layouts and the database rows carry it: a double
// counting days since 1899-12-30, the time of day as the fraction; 0 means
// "no date". Conversions work on the civil calendar, no time zone involved.

#include <cstdint>
#include <optional>
#include <string>

namespace pdv {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

TDateTime EncodeDateTime(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0, int ms = 0);
DateTimeParts DecodeDateTime(TDateTime v);
bool IsZeroDate(TDateTime v);
// Whole days (the date part) and the fraction (time part).
TDateTime DateOf(TDateTime v);
TDateTime TimeOf(TDateTime v);
// Now and today on the machine's local clock.
TDateTime Now();
TDateTime Today();

// Fixed formats, never the machine's locale.
std::string FormatIsoDate(TDateTime v);        // yyyy-mm-dd
std::string FormatIsoDateTime(TDateTime v);    // yyyy-mm-ddThh:nn:ss
std::string FormatTime(TDateTime v);           // hh:nn:ss
std::string FormatBrDate(TDateTime v);         // dd/mm/yyyy
std::string FormatBrDateTime(TDateTime v);     // dd/mm/yyyy hh:nn:ss
// yyyy-mm-dd, yyyy-mm-ddThh:nn:ss[.zzz][±hh:mm|Z] (the offset is dropped),
// dd/mm/yyyy[ hh:nn[:ss]]. nullopt when the text is not a valid date.
std::optional<TDateTime> ParseDateTime(const std::string& text);

}  // namespace pdv
