/*
 * Fills the tables of n^(4/3) and of the gains in double precision, rounding each entry to float
 * at the end. The first call builds them in a function-local static; later calls return that same
 * object.
 */
#include "codecs/mpeg/tables/requantisation_tables.h"

#include <cmath>

namespace sotto::mpeg {

namespace {

RequantisationTables make_tables() {
    RequantisationTables t{};
    for (int32_t n = 0; n < kPow43Entries; ++n) t.pow43[size_t(n)] = float(std::pow(double(n), 4.0 / 3.0));
    for (int32_t j = -kGainOffset; j < kGainEntries - kGainOffset; ++j)
        t.gain[size_t(j + kGainOffset)] = float(std::exp2(-52.5 - j / 4.0));
    return t;
}

} // namespace

const RequantisationTables &requantisation_tables() {
    static const RequantisationTables tables = make_tables();
    return tables;
}

} // namespace sotto::mpeg
