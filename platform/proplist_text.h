// Property lists in the text form that libpulse reads from PULSE_PROP and
// PULSE_PROP_OVERRIDE: `key=value` pairs apart by white space, a value bare (up to the
// next white space) or in single or double quotes (a backslash keeps the character
// after it), or `hex:` and hexadecimal digits for binary data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sotto::platform {

// The text value of the last pair with `key`; none when there is no such pair, when its
// value is binary, or when the list is malformed (libpulse then takes none of it).
std::optional<std::string> proplist_text_value(std::string_view list, std::string_view key);

} // namespace sotto::platform
