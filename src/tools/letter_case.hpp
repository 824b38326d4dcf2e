#pragma once
// Upper and lower case of any letter, by the C library's Unicode case mapping.

#include <string>

namespace corvalo {

// `text` (UTF-8) with every character that has a one-character upper case replaced by it: "ä" gives
// "Ä", "q" gives "Q"; digits, symbols and characters without such a mapping ("ß") stay as written.
// Text that is not valid UTF-8 is returned as written. Uses a "C.UTF-8" locale object of its own, so
// the process locale is left as it is; RuntimeError when the C library has no such locale.
std::string upper_case(const std::string& text);
// `text` with every character that has a one-character lower case replaced by it, as upper_case.
std::string lower_case(const std::string& text);

}  // namespace corvalo
