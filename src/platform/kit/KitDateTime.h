#pragma once
// Date-time as the fiscal layouts and the database rows carry it: a double
// counting days since 1899-12-30, the time of day as the fraction; 0 means
// "no date". Conversions work on the civil calendar, no time zone involved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// The machine's local clock time of an instant given in UTC, and back (the
// zone rules of the system, summer time included). Milliseconds are kept.
TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);

// Fixed formats, never the machine's locale.
std::string FormatIsoDate(TDateTime v);        // yyyy-mm-dd
std::string FormatIsoDateTime(TDateTime v);    // yyyy-mm-ddThh:nn:ss
std::string FormatTime(TDateTime v);           // hh:nn:ss
std::string FormatBrDate(TDateTime v);         // dd/mm/yyyy
std::string FormatBrDateTime(TDateTime v);     // dd/mm/yyyy hh:nn:ss
// A date-time as the fiscal layouts write it (W3C "yyyy-mm-ddThh:mm:ssTZD"):
// the clock time as read and the UTC offset that followed it, in minutes
// (-240 for "-04:00", 0 for "Z"), when there was one. The clock time is
// what the document shows; the instant is the clock time minus the offset.
struct TDateTimeOffset {
    TDateTime local = 0;
    std::optional<int> offsetMinutes;
    // The instant in UTC; a text without an offset is taken at `fallback`.
    TDateTime Utc(int fallbackOffsetMinutes) const;
};

// yyyy-mm-dd, yyyy-mm-ddThh:nn[:ss[.fraction]][Z|±hh:mm], dd/mm/yyyy[ hh:nn[:ss]].
// The whole text must be one of these, with real calendar values and an
// offset of at most 14 hours; nullopt otherwise.
std::optional<TDateTimeOffset> ParseDateTimeOffset(std::string_view text);
// As ParseDateTimeOffset, the clock time only.
std::optional<TDateTime> ParseDateTime(const std::string& text);
// "-03:00", "+00:00", "+05:30".
std::string FormatUtcOffset(int minutes);
// yyyy-mm-ddThh:nn:ss followed by the offset.
std::string FormatIsoDateTimeOffset(TDateTime local, int offsetMinutes);

// The local wall clock now in strftime's `formato`, followed by ":zzz"
// milliseconds: the time stamp of device logs.
std::string AgoraComMilissegundos(const char* formato);
// A date-time in strftime's `formato` (%Y %m %d %H %M %S and literal text);
// "%f" stands for the three digits of the milliseconds.
std::string FormatDateTimeStrftime(TDateTime v, const char* formato);

}  // namespace pdv
