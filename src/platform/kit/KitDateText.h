#pragma once
// Reading dates and times out of layout texts: "2024-05-10T10:20:30-03:00",
// "10/05/2024", "20240510", "05/2024"... The time-zone offset is ignored.

#include <string>
#include <string_view>

#include "platform/kit/KitDateTime.h"

namespace pdv {

// Reads text in the order of pattern ("YYYY/MM/DD", "DD/MM/YYYY" or "MM/DD/YYYY";
// the text may use "/", "-" or "." between the parts) and an optional time
// "hh:nn:ss" after a "T" or a blank. Empty text or a zero year gives 0.
// Throws std::invalid_argument when a part is not a number or the date is invalid.
TDateTime StrToDateTimeFormato(std::string_view text, std::string_view pattern);
// "hh:nn:ss" / "hhnnss" (seconds 0 when not a number); empty gives 0.
// Throws std::invalid_argument when hour or minute are not numbers.
TDateTime StrToHora(std::string_view text, bool compact);
// Strict decimal conversion of a part; throws std::invalid_argument.
int StrToIntStrict(std::string_view text);

}  // namespace pdv

namespace pdv {
// Legal UTC offset of a state ("-03:00"; AC "-05:00"; AM, MS, MT, RO, RR "-04:00")
// at a moment. Brazil has kept no daylight saving time since 2019; for earlier
// moments the summer-time rule of the decrees of 2008 and 2017 is applied.
// An unknown state gives "-03:00" (Brasília).
std::string FusoHorarioUF(std::string_view uf, TDateTime momento);
}  // namespace pdv
