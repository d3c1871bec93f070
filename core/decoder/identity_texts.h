#pragma once

// The texts that give a new beat map its identity: random ids and the time it was made.

#include <cstdint>
#include <string>

namespace velmora
{

/** A random version-4 UUID (RFC 4122 variant) from the system's non-deterministic random device:
    36 characters, lower-case hexadecimal in groups of 8, 4, 4, 4 and 12 joined by "-".
    @throws std::runtime_error when the random device cannot be used. */
[[nodiscard]] std::string random_uuid();

/** The system clock's current time in UTC as "YYYY-MM-DDTHH:MM:SSZ", whole seconds. */
[[nodiscard]] std::string utc_now_text();

/** The UTC text of a time given in whole seconds since 1970-01-01T00:00:00Z (negative before it),
    in the proleptic Gregorian calendar; utc_now_text() formats the current time with it. Meant
    for the years 1 to 9999 (20 characters from the year 1000 on). */
[[nodiscard]] std::string utc_text_of_seconds (std::int64_t seconds);

} // namespace velmora
