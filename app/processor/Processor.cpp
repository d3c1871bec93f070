#include "app/processor/Processor.h"

#include "app/editor/EditorComponent.h"
#include "app/reaper/ReaperBridge.h"
#include "core/song/loaded_song.h"

namespace vm_app
{

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      standalone (wrapperType == wrapperType_Standalone),
      reaperBridge (std::make_unique<ReaperBridge>()),
      link (std::make_shared<Link>())
{
    link->owner.exchange (this);
    reaper = reaperBridge.get();

    // Inside a host the host plays the song; a beat click over it is asked for, not assumed.
    if (! standalone)
        player.click_beats = false;

    // The standalone program takes the beat map beside a song and keeps the decoded audio to
    // play; in a host the map beside it is only offered, and the host plays the audio.
    auto options = workerOptions();
    options.keepAudio = standalone;
    options.useBesideMap = standalone;
    options.checkOtherVersion = ! standalone;
    analysis = std::make_unique<AnalysisClient> (*this, std::move (options));

    loadSettings();

    startTimerHz (10);
}

Processor::~Processor()
{
    stopTimer();
    link->owner.exchange (nullptr);
    // A sound search may be waiting on the helper; cancelling ends it, so the join below is
    // short. Its matches are only shown, never written, and a cancelled helper removes what it
    // left in the cache, so nothing the user asked for is lost.
    cancelFindSimilar();
    // Cancels every open, ends a running helper and joins the open threads.
    analysis.reset();
    // A file's content check gains nothing by running to its end. A running save or export
    // does: the user asked for its files, so it writes them all before the join below returns,
    // and its continuation finds the link clear.
    hashCancel->store (true);
    // The settings saver may wait on another program's lock: closing waits for it only briefly.
    if (settings != nullptr)
        settings->finishSaving (SettingsFile::closingPatience);
    for (auto& job : jobs)
        job->thread.join();
    jobs.clear();
    if (settings != nullptr)
        settings->tellUnsaved();
    link.reset();
}

const juce::String Processor::getName() const
{
    return "Velmora";
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new EditorComponent (*this);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                     : layout.outputBuses.getReference (0);
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layout.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                   : layout.inputBuses.getReference (0);
    return input == output || input.size() == 0;
}

void Processor::setIHostApplication (Steinberg::FUnknown* context)
{
    reaperBridge->setIHostApplication (context);
}

juce::VST3ClientExtensions* Processor::getVST3ClientExtensions()
{
    return reaperBridge.get();
}

std::uint64_t Processor::publishSong (std::shared_ptr<const velmora::LoadedSong> newSong)
{
    // The old song is released outside the lock: freeing its audio may take a while.
    std::shared_ptr<const velmora::LoadedSong> old;
    const std::lock_guard<std::mutex> lock (songLock);
    old = std::exchange (song, std::move (newSong));
    return ++songRevision;
}

std::pair<std::shared_ptr<const velmora::LoadedSong>, std::uint64_t> Processor::currentSong() const
{
    const std::lock_guard<std::mutex> lock (songLock);
    return { song, songRevision };
}

// gcc 12 takes the iterator that JUCE's list registers for the length of the call for a
// dangling pointer; the list unregisters it before the call returns.
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void Processor::tellListeners()
{
    wakeTimer();
    listeners.call ([] (Listener& listener) { listener.processorChanged(); });
}
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic pop
#endif

} // namespace vm_app

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vm_app::Processor();
}
