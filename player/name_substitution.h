// The byte substitution applied to stream and output names before they are used:
// the inverted question mark of code page 1252 (0xBF) stands for a space.
#pragma once

namespace sotto {

void substitute_name_characters(char *name);

} // namespace sotto
