/*
 * Checks which parameter set a map yields: the stored one when it can be read and passes its
 * checks, otherwise the built-in "stage-ab-4". Each case builds a JSON document, hangs it on a map
 * through map_with_params, and compares the id and decoder kind that params_of_map gives back.
 */
#include "core/params/params_of_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{

using velmora::DecoderParams;
using velmora::Json;

// Puts the parameters on a new Engine for each call, so no map shares its engine with another
// case.
velmora::BeatMap map_with_params (Json params)
{
    velmora::BeatMap map;
    auto engine = std::make_shared<velmora::Engine>();
    engine->params = std::move (params);
    map.engine = engine;
    return map;
}

TEST (ParamsOfMap, GivesTheStoredSetOrStageAbFour)
{
    struct Case
    {
        const char* name;
        // A function, so the document is built when its row runs.
        std::function<Json()> params;
        const char* set;
        const char* kind;
    };
    const Case cases[] = {
        { "a map never decoded", [] { return Json::object(); }, "stage-ab-4", "full" },
        { "the set a fresh decode stores", []
          {
              Json stored = DecoderParams::builtin ("stage-ab-6").to_json();
              // An additional member beside the set's own must not make the stored set fall back.
              stored.set ("refined", Json (true));
              return stored;
          }, "stage-ab-6", "full" },
        { "a stored set with a broken W", []
          {
              Json stored = DecoderParams::builtin ("stage-ab-5").to_json();
              // With one entry missing, W fails and the whole set is replaced, not just W.
              stored.find ("W")->as_list().pop_back();
              return stored;
          }, "stage-ab-4", "full" },
        { "a schema that is not a parameter set", [] { return Json::parse (R"({"schema": "velmora.lanes"})", 65); },
          "stage-ab-4", "full" },
        { "parameters without a schema", [] { return Json::parse (R"({"paramsId": "stage-ab-6"})", 65); },
          "stage-ab-4", "full" },
        { "parameters that are a list", [] { return Json::parse (R"([{"schema": "velmora.decoder-params"}])", 65); },
          "stage-ab-4", "full" },
        { "a valid version-1 set", [] { return DecoderParams::builtin ("stage-a-1").to_json(); }, "stage-a-1", "stage-a" },
    };
    for (const auto& c : cases)
    {
        const auto set = velmora::params_of_map (map_with_params (c.params()));
        EXPECT_EQ (set.paramsId, c.set) << c.name;
        EXPECT_EQ (set.decoder, c.kind) << c.name;
    }

    // A version-1 set comes back with the default section, energy and naming values.
    const auto old = velmora::params_of_map (map_with_params (DecoderParams::builtin ("stage-a-1").to_json()));
    // Default-constructed, so the comparison follows the defaults if they change.
    const DecoderParams defaults;
    EXPECT_EQ (old.sec_kernels, defaults.sec_kernels);
    EXPECT_EQ (old.sec_lengths, defaults.sec_lengths);
    EXPECT_EQ (old.en_w_loud, defaults.en_w_loud);
    EXPECT_EQ (old.nm_drop_rise, defaults.nm_drop_rise);
}

} // namespace
