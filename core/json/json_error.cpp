#include "core/json/json_error.h"

namespace velmora
{

JsonError::JsonError (Code c, std::string m, std::uint64_t l, std::uint64_t col, std::string d)
    : std::runtime_error (m.empty() ? std::string ("The text is not JSON this reader takes.") : m),
      code (c), message (std::move (m)), line (l), column (col), detail (std::move (d))
{
}

} // namespace velmora
