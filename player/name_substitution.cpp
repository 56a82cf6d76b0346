/*
 * Rewrites a name in place, one byte for one byte, so its length and pointers into it stay good.
 */
#include "player/name_substitution.h"

#include <cstring>
#include <string_view>

namespace sotto {
namespace {

constexpr std::string_view substituted = "\xBF";
constexpr std::string_view replacements = " ";

} // namespace

void substitute_name_characters(char *name) {
    if (name == nullptr) return;
    for (char *c = name; *c != '\0'; ++c) {
        const std::size_t at = substituted.find(*c);
        // A listed byte with no counterpart at its index becomes a space.
        if (at != std::string_view::npos) *c = at < replacements.size() ? replacements[at] : ' ';
    }
}

} // namespace sotto
