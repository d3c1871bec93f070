/*
 * Makes the texts that identify a new map: a UUID written from 16 random bytes, and a UTC time
 * written from a count of seconds. The current time is only read and cut to whole seconds before
 * it goes through the same formatting as a given time.
 */
#include "core/decoder/identity_texts.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <random>

namespace velmora
{

std::string random_uuid()
{
    std::random_device device;
    std::array<std::uint8_t, 16> bytes {};
    // Four draws of 32 bits fill the 16 bytes, lowest byte first; the second draw fills bytes 4 to
    // 7.
    for (std::size_t k = 0; k < 4; ++k)
    {
        const std::uint32_t value = device();
        for (std::size_t b = 0; b < 4; ++b)
            bytes[4 * k + b] = static_cast<std::uint8_t> (value >> (8 * b));
    }
    // These bits are fixed by the UUID format: 0xAB in byte 6 becomes 0x4B for version 4, and 0xFF
    // in byte 8 becomes 0xBF for the variant.
    bytes[6] = static_cast<std::uint8_t> ((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t> ((bytes[8] & 0x3F) | 0x80);

    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve (36);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string utc_text_of_seconds (std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds time { std::chrono::seconds { seconds } };
    // Rounding down, not towards zero, keeps the clock part non-negative before 1970: -1 gives
    // 1969-12-31T23:59:59Z.
    const auto day = floor<days> (time);
    const year_month_day date { day };
    const hh_mm_ss clock { time - day };

    char text[64];
    std::snprintf (text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int> (date.year()),
                   static_cast<unsigned> (date.month()), static_cast<unsigned> (date.day()),
                   static_cast<int> (clock.hours().count()), static_cast<int> (clock.minutes().count()),
                   static_cast<int> (clock.seconds().count()));
    return text;
}

std::string utc_now_text()
{
    const auto now = std::chrono::floor<std::chrono::seconds> (std::chrono::system_clock::now());
    return utc_text_of_seconds (now.time_since_epoch().count());
}

} // namespace velmora
