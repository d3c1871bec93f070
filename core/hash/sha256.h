#pragma once

// SHA-256 (FIPS 180-4): the system identifies audio by the hash of its file bytes and of its
// decoded samples. Every digest is written as 64 lower-case hexadecimal digits.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora
{

/** Incremental SHA-256 state: feed bytes with update, then take the digest once with
    hex_digest. A plain value owned by one thread. */
class Sha256
{
public:
    /** A fresh state: the initial hash value, an empty block, a length of 0. */
    Sha256() noexcept;

    /** Feeds count bytes from data (count may be 0, data may then be null). Whole 64-byte
        blocks are compressed straight from the caller's memory. Never throws. */
    void update (const void* data, std::size_t count) noexcept;

    /** Feeds a byte sequence; the same as update (bytes.data(), bytes.size()). */
    void update (std::span<const unsigned char> bytes) noexcept { update (bytes.data(), bytes.size()); }

    /** Finishes the hash and returns the digest as 64 lower-case hexadecimal digits. This
        consumes the state: the object is not fed or finished again afterwards. */
    [[nodiscard]] std::string hex_digest();

private:
    void compress (const std::uint8_t* block) noexcept;

    std::array<std::uint32_t, 8> hash {};
    std::array<std::uint8_t, 64> block {};
    std::size_t filled = 0;      // bytes of block in use, 0..63 between calls
    std::uint64_t length = 0;    // message bytes fed so far
};

/** The digest of count bytes at data as 64 lower-case hexadecimal digits. */
[[nodiscard]] std::string sha256_hex (const void* data, std::size_t count);

/** The digest of a byte sequence as 64 lower-case hexadecimal digits. */
[[nodiscard]] std::string sha256_hex (std::span<const unsigned char> bytes);

/** The digest of the bytes of a text as 64 lower-case hexadecimal digits. */
[[nodiscard]] std::string sha256_hex (std::string_view bytes);

/** Whether the text is a digest as written here: exactly 64 characters, each one of
    "0123456789abcdef". */
[[nodiscard]] bool is_sha256_hex (std::string_view text) noexcept;

/** The digest of a file's bytes, read in pieces of 1 MiB. cancel, when given, is read (never
    written) before every piece; another thread may set it. Gives nothing when the file cannot
    be opened, a read fails or the flag was found set; never throws for file problems. */
[[nodiscard]] std::optional<std::string> sha256_file (const std::filesystem::path& path,
                                                      const std::atomic<bool>* cancel = nullptr);

} // namespace velmora
