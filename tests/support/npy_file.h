#pragma once

// Test support: .npy files written by the tests themselves, as the helper program writes them.

#include <cstring>
#include <string>
#include <vector>

namespace velmora::test
{

/** A version-1 .npy file: the header for descr and a shape text such as "(3,)" or "(3, 32)",
    padded with spaces to a multiple of 64 bytes, then the data as it stands. */
inline std::string npy_file (const std::string& descr, const std::string& shape, const std::string& data)
{
    std::string header = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", }";
    while ((10 + header.size() + 1) % 64 != 0)
        header += ' ';
    header += '\n';
    std::string out = "\x93NUMPY";
    out += '\x01';
    out += '\x00';
    out += static_cast<char> (header.size() & 0xFF);
    out += static_cast<char> (header.size() >> 8);
    return out + header + data;
}

/** The values' bytes in memory order, little-endian on the test machines. */
template <typename T>
std::string raw_bytes (const std::vector<T>& values)
{
    std::string out (values.size() * sizeof (T), '\0');
    if (! values.empty())
        std::memcpy (out.data(), values.data(), out.size());
    return out;
}

} // namespace velmora::test
