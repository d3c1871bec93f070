#pragma once

// Reading the .npy arrays that the helper program leaves in an analysis folder: exactly the
// subset it writes (little-endian, C order, a plain type).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** One array as it stands in the file. Owns its bytes; nothing refers back into the file. */
struct NpyArray
{
    /** The header's "descr" text, such as "<f2" or "<f4". */
    std::string descr;
    /** The dimensions in order; empty for a scalar. */
    std::vector<std::uint64_t> shape;
    /** Exactly item size x product of shape bytes (the empty product is 1), in file order. */
    std::vector<unsigned char> data;

    /** The values as little-endian IEEE floats, data.size() / 4 of them, flattened in row order.
        @throws std::runtime_error "The array has the type <descr>, not <f4." unless descr is "<f4". */
    [[nodiscard]] std::vector<float> float32_values() const;

    /** The 16-bit values widened exactly to floats (infinities and NaNs included), data.size() / 2
        of them. @throws std::runtime_error "The array has the type <descr>, not <f2." unless descr
        is "<f2". */
    [[nodiscard]] std::vector<float> float16_values() const;
};

/** Where an array's data stands in its file and what it holds, from the file's header. */
struct NpyLayout
{
    std::string descr;
    std::vector<std::uint64_t> shape;
    std::uint64_t data_start = 0; ///< the offset of the first element's bytes
    std::uint64_t count = 0;      ///< the product of shape (1 for a scalar)
    std::uint64_t data_size = 0;  ///< count x item size
};

/** The most of a file read to find its header; the helper program writes 128 bytes, and a version-1 header is never longer. */
inline constexpr std::size_t npy_header_room = std::size_t (1) << 17;

/** Parses the header of a .npy file whose first bytes are held in memory; the data is not
    looked at. @throws std::runtime_error as parse_npy, but for the "fewer elements" refusal. */
[[nodiscard]] NpyLayout parse_npy_layout (std::span<const unsigned char> bytes);

/** The header of the file at `path`, from no more than its first npy_header_room bytes.
    @throws FileError, and std::runtime_error with the path, ": " and the parser's sentence
    ("The .npy header is longer than any array needs." for one that runs past them). */
[[nodiscard]] NpyLayout read_npy_layout (const std::filesystem::path& path);

/** Parses a whole .npy file held in memory.
    @throws std::runtime_error with one sentence naming what is wrong ("Not a .npy file.",
    "The .npy file is cut short.", "The .npy file holds fewer elements than its header says." ...). */
[[nodiscard]] NpyArray parse_npy (std::span<const unsigned char> bytes);

/** Reads and parses the file at `path`. A failure to read the file passes through unchanged
    (FileError); a parsing refusal is raised again as std::runtime_error with the path, ": " and
    the parser's sentence. */
[[nodiscard]] NpyArray read_npy (const std::filesystem::path& path);

/** As read_npy, for an array of at most most_elements: the header is read first, and one that
    declares more is refused before any element is read ("<path>: The .npy file holds <n>
    elements, more than the <most> expected."); bytes after the declared data are not read. */
[[nodiscard]] NpyArray read_npy (const std::filesystem::path& path, std::uint64_t most_elements);

/** The position in `header` of the value of `key`: the first character other than a space after
    the first "'key':". Empty when only spaces follow up to the end of the header.
    @throws std::runtime_error "The .npy header has no '<key>'." when the key is not there. */
[[nodiscard]] std::optional<std::size_t> npy_value_position (std::string_view header, std::string_view key);

} // namespace velmora
