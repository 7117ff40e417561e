#pragma once
// Amounts of the tests written as text: C("12.34") (a test's own literal,
// always valid).

#include "platform/money/currency.h"

inline pdv::Currency C(const char* t) { return *pdv::Currency::parse(t); }
