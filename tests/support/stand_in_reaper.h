#pragma once

// A stand-in for REAPER in the tests: its projects, tracks, items, tempo map, markers, extended
// state, undo and transport, kept in memory and offered as REAPER offers them to a plug-in,
// as plain functions looked up by name. Each call is logged; a test can take any function
// away or make it refuse. The same model is also a velmora::reaper::Project of its current
// project, for the core's tests. No JUCE and no VST3 here: the host context around it lives
// in stand_in_reaper_host.h. One stand-in at a time, since REAPER's functions carry no
// context of their own.

#include "core/reaper/project.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::test
{

class StandInReaper
{
public:
    /** A media source; a "SECTION" plays a part of its parent. */
    struct Source
    {
        std::string type = "WAVE";
        std::string file;
        double length = 0.0; ///< seconds, or quarter notes when lengthInQuarterNotes
        bool lengthInQuarterNotes = false;
        Source* parent = nullptr;
        double sectionOffset = 0.0;
        double sectionLength = 0.0;
        bool sectionReversed = false;
    };

    struct Take
    {
        Source* source = nullptr;
        double startOffset = 0.0;
        double playRate = 1.0;
        int stretchMarkers = 0;
    };

    struct Item
    {
        double position = 0.0;
        double length = 0.0;
        double beatAttachMode = -1.0;
        std::unique_ptr<Take> take; ///< the active take, none for an empty item
    };

    struct Track
    {
        std::vector<std::string> effects;
        std::vector<Item*> items;
    };

    /** What REAPER's undo takes back. */
    struct State
    {
        std::vector<reaper::TempoMarker> tempo; ///< in time order; measure and beat are worked out
        std::vector<reaper::ProjectMarker> markers; ///< in start order
        std::map<std::string, std::map<std::string, std::string>> extState; ///< section, key, value
        double timebase = 0.0;
        double timebaseFlags = 0.0;
        std::vector<double> beatAttachModes; ///< the items' beat attach modes, kept only in undo steps
    };

    struct Project
    {
        State state;
        std::string fileName;
        std::vector<std::unique_ptr<Track>> tracks;
        std::vector<std::unique_ptr<Item>> items; ///< project order
        std::vector<std::unique_ptr<Source>> sources;
        std::vector<std::pair<std::string, State>> undoSteps; ///< label and the state before
        State blockStart;
        int undoDepth = 0;
        int playState = 0; ///< bit 1 playing, 2 paused, 4 recording
        double playPosition = 0.0;
        double cursorPosition = 0.0;
        double playRate = 1.0;
        int measureOffset = 0; ///< the display shows measure index + 1 + this
        std::string positionDisplay; ///< when set, shown by format_timestr_pos in place of measures
        int nextGuid = 1;
    };

    StandInReaper();
    ~StandInReaper();
    StandInReaper (const StandInReaper&) = delete;
    StandInReaper& operator= (const StandInReaper&) = delete;

    //==============================================================================================
    // Building a scene

    /** A new project; the first one made is current. */
    Project& addProject (std::string fileName = {});
    void makeCurrent (Project& project) { currentProject = &project; }
    [[nodiscard]] Project& current() { return *currentProject; }
    Track& addTrack (Project& project, std::vector<std::string> effects = {});
    /** An item on the track (and in the project), with an active take of the source unless null. */
    Item& addItem (Project& project, Track& track, double position, double length, Source* source);
    Source& addSource (Project& project, std::string type, std::string file, double length);
    Source& addSection (Project& project, Source& parent, double offset, double length, bool reversed);
    /** A known action; the effect runs when Main_OnCommandEx runs it. */
    void addAction (int command, std::string text, std::function<void (Project&)> effect = {});

    /** What the host says the plug-in sits on; null when it does not say. */
    Track* parentTrack = nullptr;
    Project* parentProject = nullptr;

    //==============================================================================================
    // The functions and what tests do to them

    /** The function of that name as REAPER gives it, or null (unknown or removed). */
    [[nodiscard]] void* function (std::string_view name) const;
    /** All the function names the stand-in knows. */
    [[nodiscard]] static std::vector<std::string> functionNames();
    void remove (const std::string& name) { removed.insert (name); }
    /** After the first `after` calls of the function, every call refuses as REAPER does. */
    void refuse (const std::string& name, int after = 0) { refusals[name] = after; }
    /** False: texts longer than a buffer fill all of it, without a zero byte. */
    bool terminateTexts = true;
    /** What GetProjExtState answers for a value: its whole length, however much of it fitted
        (true), or only the number of its bytes copied into the buffer (false). REAPER's
        documentation does not say which, so the bridge must be right either way. */
    bool extStateAnswersWholeLength = true;
    /** When not 0, the core's view of the project reads no value longer than this: a longer one
        throws ExtStateTooLong, as the plug-in's bridge does past its cap. */
    std::size_t extStateCap = 0;

    /** One line per call: the name and its arguments, "GetProjExtState(Velmora, songs, 65536)". */
    std::vector<std::string> calls;
    [[nodiscard]] std::size_t countCalls (std::string_view name) const;
    [[nodiscard]] bool called (std::string_view line) const;

    /** The current project as the core sees a REAPER project. */
    [[nodiscard]] reaper::Project& project() { return *view; }

    //==============================================================================================
    // Used by the functions

    /** Logs the call; true when it must refuse. */
    bool enter (std::string_view name, const std::vector<std::string>& arguments);
    [[nodiscard]] const std::string* actionText (int command) const;
    void runAction (int command, Project& project);
    [[nodiscard]] const std::vector<std::unique_ptr<Project>>& projects() const { return allProjects; }
    [[nodiscard]] static StandInReaper& active();

private:
    std::vector<std::unique_ptr<Project>> allProjects;
    Project* currentProject = nullptr;
    std::map<int, std::pair<std::string, std::function<void (Project&)>>> actions;
    std::set<std::string, std::less<>> removed;
    std::map<std::string, int, std::less<>> refusals;
    std::unique_ptr<reaper::Project> view;
};

//==================================================================================================
// The stand-in's tempo map: the tempo is constant from marker to marker (a linear flag is kept
// but not followed), tempo in quarter notes a minute, beats in 1/denominator notes, 120 and 4/4
// before the first marker, and every time-signature marker starts a measure.

/** Project seconds at the start of the measure (index from 0); qn, signature and tempo there. */
struct MeasureInfo
{
    double time = 0.0;
    double startQn = 0.0;
    double endQn = 0.0;
    int numerator = 4;
    int denominator = 4;
    double bpm = 120.0;
};

[[nodiscard]] MeasureInfo measure_info (const StandInReaper::State& state, int measure);
/** The measure index holding the time, and the beat (from 0) in it. */
[[nodiscard]] std::pair<int, double> measure_and_beat (const StandInReaper::State& state, double time);
/** The project time of a beat position in a measure, as the markers so far place it. */
[[nodiscard]] double time_of_position (const StandInReaper::State& state, int measure, double beat);

} // namespace velmora::test
