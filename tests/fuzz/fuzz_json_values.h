#pragma once

// Changes a JSON text as values rather than as bytes: read with the system's own reader, one
// value, list or object of the tree replaced, repeated, dropped or grown, or one number set to
// a value of any magnitude, and written back with the system's own writer. A byte change
// breaks a map's JSON almost every time, so a target fed only those reaches the map's readers
// with a handful of its inputs; a value change keeps the text a map, and what it changes is
// what the map's rules are about (a rate, a song length, a count, a list's length). Large
// repeats are spliced into the written text, so a list of millions of values never becomes a
// tree in the mutator.

#include "core/json/json.h"
#include "core/json/read_budget.h"
#include "core/json/json_error.h"
#include "tests/fuzz/fuzz_mutation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora_fuzz
{

/** One value of a tree and where it sits: the member key, or empty in a list or at the top. */
struct JsonPlace
{
    velmora::Json* value = nullptr;
    velmora::Json* parent = nullptr;
    std::size_t index = 0;
    std::string_view key;
};

inline void collectPlaces (velmora::Json& value, velmora::Json* parent, std::size_t index, std::string_view key,
                           std::vector<JsonPlace>& places)
{
    places.push_back ({ &value, parent, index, key });
    if (value.kind() == velmora::Json::Kind::list)
    {
        auto& list = value.as_list();
        for (std::size_t i = 0; i < list.size(); ++i)
            collectPlaces (list[i], &value, i, {}, places);
    }
    else if (value.kind() == velmora::Json::Kind::object)
    {
        auto& object = value.as_object();
        for (std::size_t i = 0; i < object.size(); ++i)
            collectPlaces (object[i].second, &value, i, object[i].first, places);
    }
}

inline bool isNumber (const velmora::Json& value)
{
    const auto kind = value.kind();
    return kind == velmora::Json::Kind::whole || kind == velmora::Json::Kind::big_whole
        || kind == velmora::Json::Kind::fraction;
}

/** The numbers that tie a frame count to a song: its length, the frame rate, the onset rate and hop. */
inline bool isRateNumber (std::string_view key)
{
    return key == "durationSec" || key == "fps" || key == "sampleRate" || key == "hop";
}

/** The numbers the map's rules weigh against each other: rates, song lengths, hops and counts. */
inline bool isRecordNumber (std::string_view key)
{
    for (const std::string_view name : { "durationSec", "fps", "sampleRate", "hop", "nFrames", "n", "bins", "count" })
        if (key == name)
            return true;
    return key.find ("Count") != std::string_view::npos || key.find ("count") != std::string_view::npos
        || key.find ("Sec") != std::string_view::npos || key.find ("Hz") != std::string_view::npos;
}

/** A whole number of some magnitude from 0 to 2^63: a power of two or ten, one either side,
    or the old value scaled; now and then negative. */
inline std::int64_t wholeOfAnyMagnitude (Random& random, std::int64_t old)
{
    std::int64_t value = 0;
    switch (pick (random, 4))
    {
        case 0: value = std::int64_t (1) << pick (random, 63); break;
        case 1:
        {
            value = 1;
            for (auto k = pick (random, 19); k > 0; --k)
                value *= 10;
            value *= static_cast<std::int64_t> (1 + pick (random, 9));
            break;
        }
        case 2:
        {
            const auto shift = pick (random, 40);
            const auto scale = std::int64_t (1) << shift;
            value = std::abs (old) < std::numeric_limits<std::int64_t>::max() / scale ? old * scale : old;
            break;
        }
        default: value = static_cast<std::int64_t> (pick (random, 1000)); break;
    }
    const auto step = static_cast<std::int64_t> (pick (random, 3)) - 1;
    if (value < std::numeric_limits<std::int64_t>::max() && value > std::numeric_limits<std::int64_t>::min())
        value += step;
    return pick (random, 8) == 0 ? -value : value;
}

/** A finite fraction of some magnitude from the smallest subnormal to the largest double: a
    short mantissa times a power of ten, the old value scaled, or one of the edges. */
inline double fractionOfAnyMagnitude (Random& random, double old)
{
    static constexpr std::array<double, 6> edges { 0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.5 };
    static constexpr std::array<double, 7> mantissas { 1.0, 1.5, 2.0, 6.0, 16.5, 44.1, 9.99 };
    double value = 0.0;
    switch (pick (random, 4))
    {
        case 0: value = edges[pick (random, edges.size())]; break;
        case 1: value = old * std::pow (10.0, static_cast<double> (pick (random, 25)) - 12.0); break;
        default:
            // Mostly within 1e-12 to 1e20, where the rules' bounds lie; now and then beyond.
            const auto exponent = pick (random, 8) == 0 ? static_cast<double> (pick (random, 617)) - 308.0
                                                        : static_cast<double> (pick (random, 33)) - 12.0;
            value = mantissas[pick (random, mantissas.size())] * std::pow (10.0, exponent);
            break;
    }
    if (! std::isfinite (value))
        value = 1.7976931348623157e308;
    return pick (random, 8) == 0 ? -value : value;
}

/** A number of about the same kind as the old one (a whole stays a whole mostly), of any magnitude. */
inline velmora::Json numberOfAnyMagnitude (Random& random, const velmora::Json& old)
{
    bool lost = false;
    const double oldNumber = isNumber (old) ? old.as_number (lost) : 1.0;
    const bool whole = old.kind() == velmora::Json::Kind::whole || old.kind() == velmora::Json::Kind::big_whole;
    if (whole != (pick (random, 8) == 0))
        return velmora::Json (wholeOfAnyMagnitude (random, static_cast<std::int64_t> (std::clamp (oldNumber, -1e18, 1e18))));
    return velmora::Json (fractionOfAnyMagnitude (random, oldNumber == 0.0 ? 1.0 : oldNumber));
}

/** How many copies to splice in: 1 to 2^20, fewer after a result was too long. */
inline std::size_t copiesToMake (Random& random, int shrink)
{
    const auto copies = (std::size_t (1) << pick (random, 21)) >> (4 * shrink);
    return std::max<std::size_t> (1, copies);
}

/** A text stands in for the spliced part while the tree is written; no map holds it. */
inline const std::string spliceMark = "\x01velmora fuzz splice\x01";

/** The changed tree, with what the mark's quoted text (a value, or a member "mark": null)
    stands for put in its place. */
struct Splice
{
    std::string written;   ///< the text that replaces the mark
    bool member = false;   ///< the mark is a member, not a value
};

/** Changes one place of the tree in place; may leave a splice for the written text. False when
    nothing could be changed. */
inline bool changeTree (velmora::Json& top, Random& random, std::size_t limit, int shrink, std::optional<Splice>& splice)
{
    using velmora::Json;
    std::vector<JsonPlace> places;
    collectPlaces (top, nullptr, 0, {}, places);
    std::vector<JsonPlace> numbers;
    std::vector<JsonPlace> recordNumbers;
    std::vector<JsonPlace> rateNumbers;
    std::vector<JsonPlace> containers;
    for (const auto& place : places)
    {
        if (isNumber (*place.value))
        {
            numbers.push_back (place);
            if (isRecordNumber (place.key))
                recordNumbers.push_back (place);
            if (isRateNumber (place.key))
                rateNumbers.push_back (place);
        }
        if (place.value->kind() == Json::Kind::list || place.value->kind() == Json::Kind::object)
            containers.push_back (place);
    }
    switch (pick (random, 8))
    {
        case 0:
        case 1:
        case 6:
        {
            // A number: a rate or a song length a third of the time, another of the record's own
            // a third, any number the rest.
            const auto which = pick (random, 3);
            const auto& from = which == 0 && ! rateNumbers.empty()     ? rateNumbers
                             : which == 1 && ! recordNumbers.empty() ? recordNumbers
                                                                     : numbers;
            if (from.empty())
                return false;
            auto& value = *from[pick (random, from.size())].value;
            value = numberOfAnyMagnitude (random, value);
            return true;
        }
        case 2:
        {
            // A value, list or object replaced by a copy of another, or by a small new one.
            // Mostly one of the same kind, which the map's rules may still take.
            auto& target = *places[pick (random, places.size())].value;
            std::vector<const Json*> sameKind;
            for (const auto& place : places)
                if (place.value->kind() == target.kind() && place.value != &target)
                    sameKind.push_back (place.value);
            const auto& source = ! sameKind.empty() && pick (random, 4) != 0 ? *sameKind[pick (random, sameKind.size())]
                                                                             : *places[pick (random, places.size())].value;
            static const std::array<Json, 6> small { Json(), Json (true), Json (0), Json (0.0), Json (""), Json::list() };
            Json copy = pick (random, 4) == 0 ? small[pick (random, small.size())] : source;
            if (copy.depth() + 2 > 60)
                return false;
            target = std::move (copy);
            return true;
        }
        case 3:
        {
            // A list element dropped, or now and then an object member (most are required).
            const bool member = pick (random, 4) == 0;
            std::vector<JsonPlace> inside;
            for (const auto& place : places)
                if (place.parent != nullptr && (place.parent->kind() == Json::Kind::object) == member)
                    inside.push_back (place);
            if (inside.empty())
                return false;
            const auto& place = inside[pick (random, inside.size())];
            if (place.parent->kind() == Json::Kind::list)
                place.parent->as_list().erase (place.parent->as_list().begin() + static_cast<std::ptrdiff_t> (place.index));
            else
                place.parent->as_object().erase (place.parent->as_object().begin() + static_cast<std::ptrdiff_t> (place.index));
            return true;
        }
        case 4:
        {
            // A list element repeated, or a text grown, by a splice of up to a million copies.
            std::vector<JsonPlace> growable;
            for (const auto& place : places)
                if ((place.parent != nullptr && place.parent->kind() == Json::Kind::list)
                    || place.value->kind() == Json::Kind::text)
                    growable.push_back (place);
            if (growable.empty())
                return false;
            auto& place = growable[pick (random, growable.size())];
            const bool text = place.value->kind() == Json::Kind::text && (place.parent == nullptr
                                                                          || place.parent->kind() != Json::Kind::list
                                                                          || pick (random, 2) == 0);
            std::string one;
            std::string between;
            Splice made;
            if (text)
            {
                const auto& old = place.value->as_text();
                if (old.empty())
                    return false;
                // The inside of the written text, a piece of it repeated.
                const auto quoted = Json (old.substr (0, 1 + pick (random, std::min<std::size_t> (old.size(), 16)))).dump();
                one = quoted.substr (1, quoted.size() - 2);
                made.written = Json (old).dump();
                made.written.pop_back();
            }
            else
            {
                one = place.value->dump();
                between = ",";
                made.written = one;
            }
            const auto copies = std::min (copiesToMake (random, shrink), limit / (one.size() + between.size() + 1));
            made.written.reserve (made.written.size() + copies * (one.size() + between.size()) + 1);
            for (std::size_t i = 0; i < copies; ++i)
                made.written += between + one;
            if (text)
                made.written += '"';
            *place.value = Json (spliceMark);
            splice = std::move (made);
            return true;
        }
        case 5:
        {
            // An object grown by members of new names, each a copy of one of its own.
            std::vector<JsonPlace> objects;
            for (const auto& place : containers)
                if (place.value->kind() == Json::Kind::object && ! place.value->as_object().empty())
                    objects.push_back (place);
            if (objects.empty())
                return false;
            auto& object = objects[pick (random, objects.size())].value->as_object();
            const auto& [name, member] = object[pick (random, object.size())];
            const auto value = member.dump();
            const auto copies = std::min (copiesToMake (random, shrink), limit / (name.size() + value.size() + 12));
            Splice made;
            made.member = true;
            for (std::size_t i = 0; i < copies; ++i)
                made.written += (i == 0 ? "" : ",") + Json (name + std::to_string (i)).dump() + ":" + value;
            if (made.written.empty())
                return false;
            object.emplace_back (spliceMark, Json());
            splice = std::move (made);
            return true;
        }
        case 7:
        default:
        {
            // A text or a member name changed by libFuzzer's own byte changes.
            std::vector<JsonPlace> texts;
            for (const auto& place : places)
                if (place.value->kind() == Json::Kind::text || ! place.key.empty())
                    texts.push_back (place);
            if (texts.empty())
                return false;
            const auto& place = texts[pick (random, texts.size())];
            const bool name = ! place.key.empty() && (place.value->kind() != Json::Kind::text || pick (random, 4) == 0);
            const std::string old = name ? std::string (place.key) : place.value->as_text();
            Bytes bytes (old.begin(), old.end());
            const auto size = bytes.size();
            bytes.resize (size + 16);
            bytes.resize (LLVMFuzzerMutate (bytes.data(), size, bytes.size()));
            if (name)
                place.parent->as_object()[place.index].first = textOf (bytes);
            else
                *place.value = Json (textOf (bytes));
            return true;
        }
    }
}

/** Changes a JSON text as values (see the top of this file); false when the text is not JSON
    the reader takes, holds too many values to be a tree cheaply, or the change cannot be
    written. */
inline bool mutateJsonValues (std::string& text, Random& random, std::size_t limit, int shrink)
{
    using velmora::Json;
    // 40 MB of tree is far more than the seeds hold; a text that needs more is a bomb already.
    velmora::ReadBudget budget { 40u << 20 };
    Json top;
    try
    {
        top = Json::parse (text, 65, budget);
    }
    catch (const velmora::JsonError&)
    {
        return false;
    }
    catch (const velmora::ReadBudgetError&)
    {
        return false;
    }
    std::optional<Splice> splice;
    std::string written;
    try
    {
        if (! changeTree (top, random, limit, shrink, splice))
            return false;
        written = top.dump();
    }
    catch (const std::domain_error&)
    {
        return false;
    }
    if (splice)
    {
        // As the writer writes it: a member's mark is the inside of an object holding it alone.
        auto holder = Json::object();
        holder.set (spliceMark, Json());
        const auto mark = splice->member ? holder.dump().substr (1, holder.dump().size() - 2) : Json (spliceMark).dump();
        const auto at = written.find (mark);
        if (at == std::string::npos)
            return false;
        written.replace (at, mark.size(), splice->written);
    }
    text = std::move (written);
    return true;
}

/** Changes a JSON text: as values three times in four, one of its byte arrays one time in
    five, and its bytes for the rest and whenever it is not JSON the reader takes, so that the
    readers' refusals of broken text are still reached. */
inline void mutateJsonText (std::string& text, Random& random, std::size_t limit, int shrink)
{
    const auto roll = pick (random, 16);
    if (roll < 3 && mutateBinaryField (text, random, shrink))
        return;
    if (roll < 15 && mutateJsonValues (text, random, limit, shrink))
        return;
    Bytes unit (text.begin(), text.end());
    mutateUnit (unit, random, limit, shrink);
    text = textOf (unit);
}

} // namespace velmora_fuzz
