// A song whose analysis is cached, opened in Velmora, beside Sonic Visualiser (Debian's
// sonic-visualiser) loading the same WAV: real recordings of 3.5 and 30 minutes written by
// scripts/real-song. Each program is started on the file and timed from its start to its first
// full paint of the loaded song. Aim: Velmora in at most half of Sonic Visualiser's time.
// Run it under xvfb-run (the programs share the benchmark's X display, one at a time); TMPDIR
// chooses the folder of the recordings and of the cache.
//
//   bench_cached_open
//
// First full paint, the same for both programs: the benchmark reads the whole X screen (XGetImage
// of the root window, about every 20 ms on a 1280 x 1024 screen; the step is printed) from the
// program's start, until the picture has stayed unchanged for `settled_seconds` and is the loaded
// song (a still picture before it, a pause while the song opens, is waited out): a window whose title
// names the song's file, and the song drawn across it: the rows of 16-pixel cells that changed
// after the window's first picture and reach over at least half of the window's width (the
// waveform and the rows beside it), with detail (changed cells unlike the cell to their left)
// across a third of the window in at least a quarter of its rows. A notice of a failed open
// pushes the layout down, which changes as many rows, but in flat fills; a view of no samples
// changes only its scale and grid lines. Before the first timed open each program is shown the
// recording cut off after its header, and its picture must be refused, or nothing is timed
// (the rows of detail are printed beside the times). The time counted is that of the first
// capture from which on the right end of every row drawn across (its last cells, where the
// drawing of the whole song ends) shows what the settled picture shows there; the time of the
// last change is printed beside it. Velmora's analysis is put into a fresh cache by one open first (with the
// worker benchmark's generated models); Sonic Visualiser runs on settings of its own in which
// its first-run question is answered (no network), without its splash screen and without
// audio, as Velmora runs without audio. Runs alternate; the medians of three are printed.
// Without sonic-visualiser it says so and times Velmora alone; without the recordings it says
// so in one line and stops.

#include "bench/support/run_program.h"
#include "bench/support/sonic_visualiser.h"
#include "bench/support/window_title.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
using velmora::bench::on_path;
using velmora::bench::sonic_visualiser_home;
using velmora::bench::start_program;
using velmora::bench::window_names;

constexpr double settled_seconds = 4.0;
constexpr double longest_seconds = 180.0;
constexpr int runs = 3;

int wait_for (pid_t pid)
{
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr int cell_pixels = 16;
/** The last cells of a drawn row that must show the settled picture: the right end of the song. */
constexpr int end_cells = 2;

/** The screen read in cells: each cell's hash, row by row, and the whole picture's. */
struct Capture
{
    double seconds = 0.0;
    std::size_t hash = 0;
    std::shared_ptr<const std::vector<std::uint32_t>> cells; ///< shared with the capture before when equal
};

/** Reads the root window of the display with XGetImage: a few milliseconds a picture on the
    benchmark's virtual screen, the same for both programs. */
class ScreenCells
{
public:
    explicit ScreenCells (Display* display_) : display (display_), root (DefaultRootWindow (display_))
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, root, &attributes);
        width = attributes.width;
        height = attributes.height;
        columns = (width + cell_pixels - 1) / cell_pixels;
        rows = (height + cell_pixels - 1) / cell_pixels;
    }

    [[nodiscard]] Capture capture (double seconds, const Capture* before) const
    {
        Capture made;
        made.seconds = seconds;
        XImage* image = XGetImage (display, root, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return made;
        auto cells = std::make_shared<std::vector<std::uint32_t>> (static_cast<std::size_t> (columns * rows), 2166136261u);
        std::size_t whole = 1469598103934665603ull;
        for (int y = 0; y < height; ++y)
        {
            const auto* line = reinterpret_cast<const std::uint8_t*> (image->data + static_cast<std::ptrdiff_t> (y) * image->bytes_per_line);
            const int bytes_per_pixel = image->bits_per_pixel / 8;
            auto* row = cells->data() + static_cast<std::ptrdiff_t> (y / cell_pixels) * columns;
            for (int x = 0; x < width; ++x)
            {
                std::uint32_t pixel = 0;
                for (int k = 0; k < bytes_per_pixel && k < 3; ++k)
                    pixel |= static_cast<std::uint32_t> (line[x * bytes_per_pixel + k]) << (8 * k);
                auto& cell = row[x / cell_pixels];
                cell = (cell ^ pixel) * 16777619u;
                whole = (whole ^ pixel) * 1099511628211ull;
            }
        }
        XDestroyImage (image);
        made.hash = whole;
        made.cells = before != nullptr && before->hash == whole ? before->cells : std::move (cells);
        return made;
    }

    int columns = 0;
    int rows = 0;

private:
    Display* display;
    Window root;
    int width = 0;
    int height = 0;
};

/** One open: the first full paint of the song, the last change of the picture, and the
    capture step (the median time between two captures). */
struct Open
{
    double drawn = 0.0;
    double lastChange = 0.0;
    double step = 0.0;
    int detailedRows = 0; ///< the rows of the settled picture with detail across the window
    int windowRows = 0;
};

/** Why an open gave no time. */
enum class NoTime
{
    notStarted,
    notSettled, ///< the picture did not settle in time on a window that names the song
    notTheSong, ///< the settled picture is not the song drawn
};

/** Times one open of the song; nothing, with the reason in words, when the program could not be
    started, the picture did not settle in time, or the settled picture is not the song. An empty
    song_name judges the settled picture alone, whatever the window's title. The program is
    ended afterwards. */
std::optional<Open> time_open (Display* display, const ScreenCells& screen, const std::vector<std::string>& command,
                               const std::vector<std::string>& extra, const std::string& song_name, std::string& why,
                               NoTime& no_time)
{
    const Capture empty = screen.capture (0.0, nullptr);
    const auto begun = Clock::now();
    const pid_t pid = start_program (command, extra);
    if (pid < 0)
    {
        why = "could not be started";
        no_time = NoTime::notStarted;
        return std::nullopt;
    }
    std::vector<Capture> captures { empty };
    double last_changed = 0.0;
    double last_title_check = -1.0;
    bool settled = false;
    bool still = false;
    for (;;)
    {
        const double now = std::chrono::duration<double> (Clock::now() - begun).count();
        captures.push_back (screen.capture (now, &captures.back()));
        const Capture& picture = captures.back();
        if (picture.hash != captures[captures.size() - 2].hash)
            last_changed = now;
        // A still picture that is not yet the song (a pause while the song opens) is waited out.
        else if (picture.hash != empty.hash && now - last_changed >= settled_seconds)
        {
            still = true;
            if (now - last_title_check >= 0.25)
            {
                last_title_check = now;
                if (song_name.empty() || window_names (display, song_name))
                {
                    settled = true;
                    break;
                }
            }
        }
        if (now > longest_seconds)
            break;
    }
    ::kill (pid, SIGKILL);
    (void) wait_for (pid);
    if (! settled)
    {
        why = still ? "stayed still within " + std::to_string (static_cast<int> (longest_seconds)) + " s only in pictures whose window does not name " + song_name
                    : "did not settle within " + std::to_string (static_cast<int> (longest_seconds)) + " s";
        no_time = NoTime::notSettled;
        return std::nullopt;
    }

    const auto& final_cells = *captures.back().cells;
    const auto& empty_cells = *empty.cells;
    const int columns = screen.columns;
    const auto at = [columns] (int row, int column) { return static_cast<std::size_t> (row * columns + column); };
    // The window: the cells the settled picture changed on the empty screen; its first picture,
    // the first capture that shows most of them.
    int window_left = columns, window_right = -1;
    int window_top = screen.rows, window_bottom = -1;
    std::size_t window_cells = 0;
    for (int r = 0; r < screen.rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (final_cells[at (r, c)] != empty_cells[at (r, c)])
            {
                window_left = std::min (window_left, c);
                window_right = std::max (window_right, c);
                window_top = std::min (window_top, r);
                window_bottom = std::max (window_bottom, r);
                ++window_cells;
            }
    const std::vector<std::uint32_t>* first = nullptr;
    for (const auto& capture : captures)
    {
        std::size_t shown = 0;
        for (std::size_t i = 0; i < final_cells.size(); ++i)
            shown += (*capture.cells)[i] != empty_cells[i];
        if (2 * shown > window_cells)
        {
            first = capture.cells.get();
            break;
        }
    }
    // The song's rows: the cells changed since that first picture reach over half the window.
    // Rows of detail tell the song from a notice or a view of no samples (see the top of the file).
    const int window_width = window_right - window_left + 1;
    const int window_height = window_bottom - window_top + 1;
    std::vector<std::pair<int, int>> ends; // (row, last changed column)
    int detailed_rows = 0;
    for (int r = window_top; first != nullptr && r <= window_bottom; ++r)
    {
        int left = columns, right = -1, detailed = 0;
        for (int c = window_left; c <= window_right; ++c)
            if (final_cells[at (r, c)] != (*first)[at (r, c)])
            {
                left = std::min (left, c);
                right = std::max (right, c);
                detailed += c > window_left && final_cells[at (r, c)] != final_cells[at (r, c - 1)] ? 1 : 0;
            }
        if (right >= 0 && 2 * (right - left + 1) >= window_width)
            ends.emplace_back (r, right);
        detailed_rows += 3 * detailed >= window_width ? 1 : 0;
    }
    if (ends.empty() || 4 * detailed_rows < window_height)
    {
        why = ends.empty() ? "settled on a picture without the song drawn across its window"
                           : "settled on a picture with detail across its window in " + std::to_string (detailed_rows) + " of its "
                                 + std::to_string (window_height) + " rows, a notice or an empty view rather than the song";
        no_time = NoTime::notTheSong;
        return std::nullopt;
    }

    const auto shows_the_end = [&] (const std::vector<std::uint32_t>& cells)
    {
        for (const auto& [row, right] : ends)
            for (int c = std::max (0, right - end_cells + 1); c <= right; ++c)
                if (cells[at (row, c)] != final_cells[at (row, c)])
                    return false;
        return true;
    };
    std::size_t from = captures.size() - 1;
    while (from > 0 && shows_the_end (*captures[from - 1].cells))
        --from;
    std::vector<double> steps;
    for (std::size_t i = 2; i < captures.size(); ++i)
        steps.push_back (captures[i].seconds - captures[i - 1].seconds);
    return Open { captures[from].seconds, last_changed, median (steps), detailed_rows, window_height };
}

/** Writes a copy of the WAV cut off after the header of its samples' chunk, as a download
    broken off there is: a recording whose window can name it while no sample is drawn. False
    when the file has no such chunk in its first 64 kB or the copy could not be written. */
bool write_cut_off (const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::ifstream in (from, std::ios::binary);
    std::string head (65536, '\0');
    in.read (head.data(), static_cast<std::streamsize> (head.size()));
    head.resize (static_cast<std::size_t> (in.gcount()));
    for (std::size_t at = 12; at + 8 <= head.size();)
    {
        if (head.compare (at, 4, "data") == 0)
        {
            std::ofstream out (to, std::ios::binary);
            out.write (head.data(), static_cast<std::streamsize> (at + 8));
            return static_cast<bool> (out);
        }
        std::uint32_t size = 0;
        for (int k = 3; k >= 0; --k)
            size = (size << 8) | static_cast<unsigned char> (head[at + 4 + static_cast<std::size_t> (k)]);
        at += 8 + std::size_t { size } + (size & 1u);
    }
    return false;
}

} // namespace

int main()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("cached open beside Sonic Visualiser: skipped, there is no X display (run it under xvfb-run)\n");
        return 0;
    }

    // TMPDIR chooses where the recordings go (a 30-minute one takes 355 MB).
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-open-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path scratch (pattern);
    // Without Sonic Visualiser, Velmora's own times are still measured, beside no aim.
    auto sonic = on_path ("sonic-visualiser");
    const auto sonic_env = sonic ? sonic_visualiser_home (*sonic, scratch / "sv-home") : std::nullopt;
    if (! sonic)
        std::printf ("cached open beside Sonic Visualiser: Sonic Visualiser skipped, sonic-visualiser is not installed "
                     "(apt-get install sonic-visualiser); Velmora alone\n");
    else if (! sonic_env)
    {
        std::printf ("cached open beside Sonic Visualiser: Sonic Visualiser skipped, sonic-visualiser --version gave no version "
                     "to answer its first-run question with; Velmora alone\n");
        sonic.reset();
    }
    const ScreenCells screen (display);

    const std::vector<std::string> velmora_env = {
        "VELMORA_WORKER_EXE=" VELMORA_BENCH_WORKER, "VELMORA_MODELS=" VELMORA_BENCH_MODELS,
        "VELMORA_CACHE=" + (scratch / "cache").string(), "VELMORA_SETTINGS=off",
    };

    int status = 0;
    bool rule_tried = false;
    for (const double minutes : { 3.5, 30.0 })
    {
        const auto song = scratch / ("song " + std::to_string (static_cast<int> (minutes * 10)) + ".wav");
        const std::string make = "'" VELMORA_BENCH_SOURCE "/scripts/real-song' '" + song.string() + "' " + std::to_string (minutes);
        if (const int made = std::system (make.c_str()); made != 0)
        {
            std::printf ("cached open beside Sonic Visualiser: skipped, scripts/real-song could not write the recording "
                         "(apt-get install fretsonfire-songs-muldjord sox)\n");
            break;
        }
        // The analysis goes into the cache here, so that the timed opens find it.
        const pid_t first = start_program ({ VELMORA_BENCH_APP, "--no-audio", "--quit", "--timeout", "600", song.string() }, velmora_env);
        if (first < 0 || wait_for (first) != 0)
        {
            std::printf ("cached open beside Sonic Visualiser: Velmora could not analyse %s\n", song.c_str());
            status = 1;
            break;
        }

        const std::string name = song.filename().string();
        struct Program
        {
            const char* title;
            std::vector<std::string> command;
            std::vector<std::string> environment;
            std::vector<Open> opens;
        };
        std::vector<Program> programs { { "Velmora", { VELMORA_BENCH_APP, "--no-audio", song.string() }, velmora_env, {} } };
        if (sonic)
            programs.push_back ({ "Sonic Visualiser", { sonic->string(), "--no-audio", "--no-osc", "--no-splash", song.string() }, *sonic_env, {} });
        bool failed = false;
        // The picture rule is tried where it runs, once: each program's picture of the recording
        // cut off after its header must be refused as the song, judged whatever its title says.
        if (! rule_tried)
        {
            rule_tried = true;
            const auto cut_off = scratch / "cut off.wav";
            if (! write_cut_off (song, cut_off))
            {
                std::printf ("cached open beside Sonic Visualiser: the recording cut off after its header could not be written\n");
                status = 1;
                break;
            }
            std::string refusals;
            for (const auto& program : programs)
            {
                auto command = program.command;
                command.back() = cut_off.string();
                std::string why;
                NoTime no_time {};
                if (time_open (display, screen, command, program.environment, {}, why, no_time) || no_time != NoTime::notTheSong)
                {
                    std::printf ("cached open beside Sonic Visualiser: the picture rule did not refuse %s's picture of a recording "
                                 "cut off after its header (%s), so it cannot tell the song drawn\n",
                                 program.title, why.empty() ? "it was taken for the song" : why.c_str());
                    status = 1;
                    failed = true;
                    break;
                }
                refusals += std::string (refusals.empty() ? "" : "; ") + program.title + " " + why;
            }
            std::filesystem::remove (cut_off);
            if (failed)
                break;
            std::printf ("cached open beside Sonic Visualiser: a recording cut off after its header is refused as the song: %s\n",
                         refusals.c_str());
        }
        for (int r = 0; r < runs && ! failed; ++r)
            for (auto& program : programs)
            {
                std::string why;
                NoTime no_time {};
                const auto open = time_open (display, screen, program.command, program.environment, name, why, no_time);
                if (! open)
                {
                    std::printf ("cached open beside Sonic Visualiser: the picture of %s %s\n", program.title, why.c_str());
                    status = 1;
                    failed = true;
                    break;
                }
                program.opens.push_back (*open);
            }
        if (! failed)
        {
            std::vector<double> drawn[2];
            std::printf ("cached open of a real %.1f-minute song, first full paint (median of %d):", minutes, runs);
            for (std::size_t p = 0; p < programs.size(); ++p)
            {
                std::vector<double> last, step;
                for (const auto& open : programs[p].opens)
                {
                    drawn[p].push_back (open.drawn);
                    last.push_back (open.lastChange);
                    step.push_back (open.step);
                }
                std::printf ("%s %s %.3f s (last change at %.3f s, a capture every %.3f s, detail in %d of %d rows)", p == 0 ? "" : ",",
                             programs[p].title, median (drawn[p]), median (last), median (step), programs[p].opens.front().detailedRows,
                             programs[p].opens.front().windowRows);
            }
            if (programs.size() == 2)
                std::printf (": %.2f of its time (aim: at most 0.5)", median (drawn[0]) / median (drawn[1]));
            std::printf ("\n");
        }
        std::filesystem::remove (song);
        if (failed)
            break;
    }
    std::filesystem::remove_all (scratch);
    XCloseDisplay (display);
    return status;
}
