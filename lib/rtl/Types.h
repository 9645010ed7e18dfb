// Small types shared by every area: the date-time value and the alignment and
// ordering enumerations the class library declares beside them.
#pragma once

#include <cstdint>

namespace vx {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Result of a three-way comparison: below zero, zero, above zero.
enum TValueRelationship : int { LessThanValue = -1, EqualsValue = 0, GreaterThanValue = 1 };

}  // namespace vx
