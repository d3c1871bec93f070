// The families of the editor in its window (the harness runs under xvfb-run): opening the
// editor over a song whose hit lanes grow, and its refresh at 30 a second with nothing changed,
// which must cost what it costs over the plain song and walk over no lane.

#include "tests/growth/families.h"

#include "app/editor/EditorComponent.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/support/many_lanes.h"
#include "tests/support/processor_maker.h"
#include "tests/support/window_fixture.h"
#include "tests/support/x_errors.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace velmora::growth
{
namespace
{

/** A standalone processor with the timeline tests' song open, its two lanes or n of many lanes. */
std::shared_ptr<vm_app::Processor> processor_with_lanes (std::size_t n)
{
    if (std::getenv ("DISPLAY") == nullptr)
        throw std::runtime_error ("There is no X display for the editor's window: run the harness under xvfb-run.");
    static const bool forgiving = [] {
        test::ignore_x_errors();
        return true;
    }();
    (void) forgiving;
    auto map = test::timeline_map();
    if (n > 0)
        map.lanes = std::make_shared<const Lanes> (test::many_lanes (n));
    std::shared_ptr<vm_app::Processor> processor = test::make_standalone();
    processor->songLoaded (test::song_of (std::move (map)), false);
    test::show_first_half (*processor);
    return processor;
}

/** The editor of a processor in its window of 1320 x 760, shown and painted. */
struct EditorScene
{
    explicit EditorScene (std::shared_ptr<vm_app::Processor> p) : processor (std::move (p))
    {
        editor->keyStateQuery = [] (int) { return false; };
        window = std::make_unique<test::WindowFixture> (*editor, 1320, 760);
    }
    ~EditorScene()
    {
        window = nullptr;
        editor = nullptr;
    }
    EditorScene (const EditorScene&) = delete;
    EditorScene& operator= (const EditorScene&) = delete;

    std::shared_ptr<vm_app::Processor> processor;
    std::unique_ptr<vm_app::EditorComponent> editor = std::make_unique<vm_app::EditorComponent> (*processor);
    std::unique_ptr<test::WindowFixture> window;
};

/** Thirty refreshes of an editor that is open and settled, as its timer makes them in a second
    with nothing changed; reports the lanes they walked over. */
using Scenes = std::map<std::size_t, std::shared_ptr<EditorScene>>;

Step idle_step (Scenes& scenes, std::size_t lanes)
{
    // Refreshes change nothing, so the runs at a size share one editor: opening another costs
    // seconds with many lanes. The plain song's editor (no lanes) is kept beside it.
    for (auto it = scenes.begin(); it != scenes.end();)
        it = it->first == lanes || it->first == 0 ? std::next (it) : scenes.erase (it);
    auto& scene = scenes[lanes];
    if (scene == nullptr)
        scene = std::make_shared<EditorScene> (processor_with_lanes (lanes));
    return [scene] {
        const auto before = scene->editor->lanesWalkedByRefresh();
        for (int i = 0; i < 30; ++i)
            scene->editor->refresh();
        count_work (static_cast<std::size_t> (scene->editor->lanesWalkedByRefresh() - before));
    };
}

} // namespace

std::vector<Family> editor_families()
{
    std::vector<Family> families;

    // The editor made, shown in its window and painted over an open song, then closed.
    Family opening { "editor window", "hit lanes: opening the editor", [] (std::size_t n) {
        auto processor = processor_with_lanes (n);
        return Step ([processor] { EditorScene scene (processor); });
    }, 1024, lanes_cap };
    opening.known = "the automatic markers panel makes a chip, a component with its measured text, for every lane "
                    "when the editor opens: 4 s for 100 000 lanes here";
    families.push_back (std::move (opening));

    // A second of refreshes with nothing changed: what the editor costs while it is idle.
    // The editors live with the family, so they close before the message loop ends.
    auto scenes = std::make_shared<Scenes>();
    Family idle { "editor window", "hit lanes: a second of refreshes, idle",
                  [scenes] (std::size_t n) { return idle_step (*scenes, n); }, 1024, lanes_cap };
    idle.plain = [scenes] (std::size_t) { return idle_step (*scenes, 0); };
    idle.work = "lanes walked";
    idle.workPerItem = 0.0;
    families.push_back (std::move (idle));
    return families;
}

} // namespace velmora::growth
