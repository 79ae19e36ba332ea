// Numbers as the player reads them in descriptions, floating texts and the interface: a fixed
// count of decimals, with a half rounded away from zero (1.25 s shows as "1.3s", 2.5 as "3").
#pragma once

#include <string>

namespace orvan {

// `value` written with `decimals` digits after the point (none for 0). The rounding is judged on
// the shortest decimal that reads back as `value`, so a value written as 0.15 in a level file
// shows as 0.2 although the nearest float lies just below it. A result of zero has no minus sign.
std::string FormatNumber(float value, int decimals = 0);

// The shortest decimal that reads back as the finite value |value|, in plain notation (what
// std::to_chars gives in fixed format), made from fmt's shortest digits: for standard libraries
// without floating-point to_chars (the browser build's).
std::string ShortestFixed(float value);

}  // namespace orvan
