#pragma once

// The show view's tests: the timeline tests' song (16 bars of 4/4 at 120 BPM, markers Intro
// 0.25 s, Verse 6.25 s, Chorus and Stab 12.25 s) open in a processor, and a show view of it.

#include "app/show/ShowView.h"
#include "tests/app/timeline/timeline_song.h"

namespace velmora::test
{

struct ShowSong
{
    ShowSong() { processor->songLoaded (timeline_song(), false); }

    std::unique_ptr<vm_app::Processor> processor = make_standalone();
};

} // namespace velmora::test
