#include "record_json.h"

#include <stdexcept>

namespace beatmap_test
{

std::string binary_text (const std::vector<std::uint8_t>& bytes)
{
    return velmora::encode_binary_text (binary_field (bytes));
}

velmora::BinaryField binary_field (const std::vector<std::uint8_t>& bytes)
{
    velmora::BinaryField field;
    field.bytes = bytes;
    return field;
}

velmora::Json parse (std::string_view text)
{
    return velmora::Json::parse (text, 65);
}

velmora::Json with_member (velmora::Json value, std::string_view path, std::optional<std::string_view> replacement)
{
    velmora::Json* object = &value;
    while (true)
    {
        const auto dot = path.find ('.');
        if (dot == std::string_view::npos)
            break;
        object = object->find (path.substr (0, dot));
        if (object == nullptr)
            throw std::logic_error ("with_member: no object on the way");
        path.remove_prefix (dot + 1);
    }
    if (replacement)
        object->set (std::string (path), parse (*replacement));
    else
        object->erase (path);
    return value;
}

std::string lone_surrogate()
{
    return parse (R"("\ud83d")").as_text();
}

} // namespace beatmap_test
