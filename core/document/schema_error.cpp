#include "core/document/schema_error.h"

namespace velmora
{

// Hands the sentence to std::invalid_argument, so what() gives it back unchanged.
SchemaError::SchemaError (const std::string& sentence) : std::invalid_argument (sentence) {}

} // namespace velmora
