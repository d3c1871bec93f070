#include "worker/protocol/request.h"

#include "worker/protocol/protocol_errors.h"

#include <limits>

namespace vm_worker
{
namespace
{

using Json = nlohmann::ordered_json;

// The same bound as the core's readers. The library copies a member's value when an ordered
// object grows, and the copy recurses: a line of 100,000 open brackets, well within the line
// limit, would overflow the stack while the tree is built, so the nesting is refused first.
constexpr int nesting_limit = 65;

const char* const not_json = "The request is not one line of JSON.";

std::string quoted (std::string_view key)
{
    return "\"" + std::string (key) + "\"";
}

/** The member, or null when the object does not have it. */
const Json* member (const Json& object, std::string_view key)
{
    const auto found = object.find (std::string (key));
    return found == object.end() ? nullptr : &*found;
}

/** A number written without fraction or exponent that lies in [low, high]; the parser keeps
    such numbers as signed or unsigned whole numbers and everything else as a double. */
std::optional<std::int64_t> whole_number_in (const Json& value, std::int64_t low, std::int64_t high)
{
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        const auto signed_number = static_cast<std::int64_t> (number);
        if (signed_number < low || signed_number > high)
            return std::nullopt;
        return signed_number;
    }
    if (value.is_number_integer())
    {
        const auto number = value.get<std::int64_t>();
        if (number < low || number > high)
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

/** An optional whole-number member: `fallback` when absent, else a value in [low, high]. */
std::int32_t whole_member (const Json& object, std::string_view key, std::int32_t fallback,
                           std::int64_t low, std::int64_t high, const std::string& message)
{
    const Json* value = member (object, key);
    if (value == nullptr)
        return fallback;
    const auto number = whole_number_in (*value, low, high);
    if (! number)
        throw RequestError (message);
    return static_cast<std::int32_t> (*number);
}

bool flag_member (const Json& object, std::string_view key, bool fallback)
{
    const Json* value = member (object, key);
    if (value == nullptr)
        return fallback;
    if (! value->is_boolean())
        throw RequestError (quoted (key) + " must be true or false.");
    return value->get<bool>();
}

} // namespace

nlohmann::ordered_json parse_request_json (std::string_view text)
{
    // Called with the number of containers already open before each one opens.
    const Json::parser_callback_t bound_nesting = [] (int depth, Json::parse_event_t event, Json&)
    {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= nesting_limit)
            throw RequestError (not_json);
        return true;
    };
    Json parsed;
    try
    {
        parsed = Json::parse (text.begin(), text.end(), bound_nesting, true, false);
    }
    catch (const Json::exception&)
    {
        throw RequestError (not_json);
    }
    if (! parsed.is_object())
        throw RequestError ("The request must be a JSON object.");
    return parsed;
}

std::string text_field (const nlohmann::ordered_json& object, std::string_view key)
{
    const Json* value = member (object, key);
    if (value == nullptr || ! value->is_string() || value->get_ref<const std::string&>().empty())
        throw RequestError (quoted (key) + " must be a text that is not empty.");
    return value->get<std::string>();
}

std::filesystem::path path_field (const nlohmann::ordered_json& object, std::string_view key)
{
    const std::string text = text_field (object, key);
    // A NUL would cut the name short wherever the path reaches the system, naming another file.
    if (text.front() != '/' || text.find ('\0') != std::string::npos)
        throw RequestError (quoted (key) + " must be an absolute path.");
    return std::filesystem::path (text);
}

Request request_from_json (const nlohmann::ordered_json& object)
{
    Request request;

    if (const Json* protocol = member (object, "protocol"); protocol == nullptr || ! whole_number_in (*protocol, 1, 1))
        throw RequestError ("\"protocol\" must be 1.");

    if (const Json* cmd = member (object, "cmd"); cmd == nullptr || ! cmd->is_string() || cmd->get_ref<const std::string&>() != "analyze")
        throw RequestError ("\"cmd\" must be \"analyze\".");

    request.requestId = text_field (object, "requestId");
    request.in = path_field (object, "in");

    request.model = text_field (object, "model");
    if (request.model != "full" && request.model != "small" && request.model != "dsp")
        throw RequestError ("\"model\" must be \"full\", \"small\" or \"dsp\".");

    request.threads = whole_member (object, "threads", 0, 0, 1024, "\"threads\" must be a whole number from 0 to 1024.");
    request.lanes = flag_member (object, "lanes", true);

    if (member (object, "modelDir") != nullptr)
        request.modelDir = path_field (object, "modelDir");

    request.vocals = flag_member (object, "vocals", false);

    request.views = whole_member (object, "views", 3, 1, 3, "\"views\" must be 1 or 3.");
    if (request.views == 2)
        throw RequestError ("\"views\" must be 1 or 3.");

    if (member (object, "fileSha") != nullptr)
    {
        std::string sha = text_field (object, "fileSha");
        if (! is_sha256_hex (sha))
            throw RequestError ("\"fileSha\" must be a SHA-256 in 64 lowercase hex digits.");
        request.fileSha = std::move (sha);
    }

    if (member (object, "outDir") != nullptr)
        request.outDir = path_field (object, "outDir");
    else
        request.cacheRoot = path_field (object, "cacheRoot");

    return request;
}

} // namespace vm_worker
