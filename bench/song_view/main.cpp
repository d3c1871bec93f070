// The two views rebuilt on the message thread after every edit: make_song_view and the marker
// list's rebuild with a two-word search, on a 10-minute map of 5000 beats in 1300 bars, 12,000
// drum hits and 3000 markers. Prints milliseconds, the median of several runs. Aims: under 10 ms
// and under 5 ms.

#include "bench/support/ten_minute_map.h"
#include "bench/support/timing.h"
#include "core/markerlist/marker_list_model.h"
#include "core/songview/song_view.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int runs = 15;

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;

} // namespace

int main()
{
    const auto map = velmora::bench::ten_minute_map();

    std::vector<double> view_ms;
    std::size_t rows = 0;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        const auto view = velmora::make_song_view (map, "song.wav", "Velmora bench");
        view_ms.push_back (ms_since (start));
        rows += view->rows.size();
    }

    velmora::MarkerListModel model;
    model.set_search ("kick verse");
    std::vector<double> list_ms;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        model.rebuild (map);
        list_ms.push_back (ms_since (start));
    }

    std::printf ("map: %zu beats, %zu bars, 12000 hits, %zu markers\n", map->beats->size(), map->bars->size(), map->cues.size());
    std::printf ("make_song_view:                    %8.2f ms  (aim: under 10 ms; %zu rows)\n", median (view_ms), rows / runs);
    std::printf ("MarkerListModel::rebuild, search:  %8.2f ms  (aim: under 5 ms; %zu of %zu rows shown)\n", median (list_ms),
                 model.visible.size(), model.rows.size());
    return 0;
}
