#include "core/audio/decode_memory.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace velmora
{

namespace
{
    constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

    /** A "Name: <n> kB" line of a /proc file, in bytes. */
    std::optional<std::uint64_t> kilobytes_line (std::istream& in, std::string_view name)
    {
        std::string line;
        while (std::getline (in, line))
            if (line.size() > name.size() && line.compare (0, name.size(), name) == 0 && line[name.size()] == ':')
                return std::stoull (line.substr (name.size() + 1)) * 1024;
        return std::nullopt;
    }

    std::optional<std::uint64_t> meminfo (std::string_view name)
    {
        std::ifstream in ("/proc/meminfo");
        return kilobytes_line (in, name);
    }

    /** The process's virtual size (the address-space limit counts it) and data size. */
    std::optional<std::uint64_t> own_status (std::string_view name)
    {
        std::ifstream in ("/proc/self/status");
        return kilobytes_line (in, name);
    }

    /** A number in a file of its own; nothing for "max" or a missing file. */
    std::optional<std::uint64_t> number_file (const std::string& path)
    {
        std::ifstream in (path);
        std::string word;
        if (! (in >> word) || word.empty() || word.find_first_not_of ("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoull (word);
    }

    /** The room left under the limit of the control group (version 2) this process is in. */
    std::uint64_t control_group_room()
    {
        std::ifstream in ("/proc/self/cgroup");
        std::string line;
        while (std::getline (in, line))
        {
            if (line.rfind ("0::", 0) != 0)
                continue;
            const std::string folder = "/sys/fs/cgroup" + line.substr (3);
            const auto limit = number_file (folder + "/memory.max");
            if (! limit)
                return unlimited;
            const auto used = number_file (folder + "/memory.current").value_or (0);
            return *limit > used ? *limit - used : 0;
        }
        return unlimited;
    }

    std::uint64_t room_under (int resource, std::string_view used_line)
    {
        rlimit limit {};
        if (::getrlimit (resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return unlimited;
        const auto used = own_status (used_line).value_or (0);
        return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    }
} // namespace

MemoryRoom memory_room_to_decode() noexcept
{
    MemoryRoom room;
    try
    {
        const long pages = ::sysconf (_SC_PHYS_PAGES);
        const long page_bytes = ::sysconf (_SC_PAGESIZE);
        if (pages > 0 && page_bytes > 0)
            room.shared = static_cast<std::uint64_t> (pages) * static_cast<std::uint64_t> (page_bytes);
        if (const auto available = meminfo ("MemAvailable"))
            room.shared = std::min (room.shared, *available + meminfo ("SwapFree").value_or (0));
        room.shared = std::min (room.shared, control_group_room());
        room.own = std::min (room_under (RLIMIT_AS, "VmSize"), room_under (RLIMIT_DATA, "VmData"));
    }
    catch (...)
    {
        // A /proc file that cannot be read or parsed tells nothing: the decode then meets the
        // allocator's own refusal, as before.
        return {};
    }
    return room;
}

std::uint64_t memory_available_to_decode() noexcept
{
    const auto room = memory_room_to_decode();
    return std::min (room.shared, room.own);
}

DecodeAllowance::DecodeAllowance (unsigned decodes_at_once) noexcept
    : share (std::max (decodes_at_once, 1u)), limit (unlimited)
{
}

void DecodeAllowance::measure() noexcept
{
    // The machine's memory is shared among the decodes; a process's own limits are its alone.
    const auto room = memory_room_to_decode();
    limit = std::min (room.shared == unlimited ? unlimited : room.shared / share, room.own);
}

std::uint64_t DecodeAllowance::room() const noexcept
{
    return limit > charged ? limit - charged : 0;
}

bool DecodeAllowance::fits (std::uint64_t count, std::size_t width) const noexcept
{
    std::uint64_t bytes = 0;
    return ! __builtin_mul_overflow (count, static_cast<std::uint64_t> (width), &bytes) && bytes <= room();
}

void DecodeAllowance::charge (std::uint64_t count, std::size_t width)
{
    if (! fits (count, width))
        throw std::bad_alloc();
    charged += count * width;
}

void DecodeAllowance::release (std::uint64_t count, std::size_t width) noexcept
{
    charged -= std::min (charged, count * width);
}

} // namespace velmora
