// The .npy reader: a file either is refused with a sentence or gives an array whose bytes are
// all within the file and whose values the accessors of its type can give.

#include "core/npy/npy_array.h"
#include "tests/fuzz/fuzz_support.h"

#include <span>
#include <stdexcept>

using velmora_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora::NpyArray array;
    try
    {
        array = velmora::parse_npy (std::span<const unsigned char> (data, size));
    }
    catch (const std::runtime_error&)
    {
        return 0;
    }
    require (array.data.size() <= size, "the array holds more bytes than the file");
    if (array.descr == "<f4")
        require (array.float32_values().size() == array.data.size() / 4, "a float32 value count that is not the bytes / 4");
    if (array.descr == "<f2")
        require (array.float16_values().size() == array.data.size() / 2, "a float16 value count that is not the bytes / 2");
    return 0;
}
