#include "record_bases.h"

#include "record_json.h"

#include "core/beatmap/cue.h"
#include "core/beatmap/evidence.h"
#include "core/beatmap/lanes.h"
#include "core/beatmap/section.h"
#include "core/beatmap/structure.h"
#include "core/beatmap/vocals.h"
#include "core/document/list_reader.h"

#include <string>

namespace beatmap_test
{

using velmora::Json;

Json base_object (Record record)
{
    switch (record)
    {
        case Record::cue:
            return parse (R"({"id": 1, "t": 1.5, "name": "A", "kind": "marker", "colour": null, "data": null,
                              "src": "user", "lane": null, "salience": null, "pos": null})");
        case Record::section:
            return parse (R"({"id": 1, "t": 0.0, "name": "Intro", "colour": null, "src": "engine", "barId": 1,
                              "onGrid": true})");
        case Record::evidence:
        {
            velmora::Evidence evidence;
            evidence.fps = 50.0;
            evidence.nFrames = 2;
            evidence.logitRange = { -8.0, 8.0 };
            evidence.beat = binary_field ({ 0, 255 });
            evidence.downbeat = binary_field ({ 1, 2 });
            evidence.onset.hop = 64;
            evidence.onset.sampleRate = 22050;
            evidence.onset.n = 3;
            evidence.onset.full.scale = 0.5;
            evidence.onset.full.data = binary_field ({ 1, 2, 3 });
            evidence.onset.low.scale = 0.25;
            evidence.onset.low.data = binary_field ({ 4, 5, 6 });
            evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
            return evidence.to_json();
        }
        case Record::lanes:
            return parse (R"({"paramsId": "hits-1", "params": {"k": 1},
                              "hits": {"kick": {"t": [1.0], "strength": [0.5], "salience": [0.25]}},
                              "runs": [{"lane": "kick", "t0": 1.0, "t1": 2.0, "count": 2, "salience": 0.5}]})");
        case Record::structure:
            return parse (R"({"version": 1, "energy": {"t": [0.0], "v": ")" + binary_text ({ 128 }) + R"("},
                              "sections": [{"t": 0.0, "name": "Intro", "colour": null, "cluster": "A",
                                            "energy": 0.5}]})");
        case Record::vocals:
            return parse (R"({"version": 1, "model": "vad", "modelId": "0123abcd", "modelSha256": "0123abcd",
                              "rules": "vocals-1", "singing": {"t": [0.5], "v": ")" + binary_text ({ 51 }) + R"("},
                              "passages": [{"t0": 1.0, "t1": 2.0}], "parts": [{"t": 0.0, "sung": 0.5}],
                              "sure": 0.9})");
    }
    return Json();
}

Json read_and_write (Record record, Json value)
{
    switch (record)
    {
        case Record::cue:
            return velmora::top_level<velmora::Cue>() (std::move (value), "file.cues[0]").to_json();
        case Record::section:
            return velmora::top_level<velmora::Section>() (std::move (value), "file.sections[0]").to_json();
        case Record::evidence:
            // The base evidence is of a song a second long.
            return velmora::evidence_from_json (std::move (value), "evidence", 1.0).to_json();
        case Record::lanes:
            return velmora::lanes_from_json (std::move (value), "lanes").to_json();
        case Record::structure:
            return velmora::structure_from_json (std::move (value), "structure").to_json();
        case Record::vocals:
            return velmora::vocals_from_json (std::move (value), "vocals").to_json();
    }
    return Json();
}

} // namespace beatmap_test
