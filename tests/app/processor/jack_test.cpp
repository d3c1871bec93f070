// The standalone processor under a real audio device: JACK's dummy driver paces the blocks
// as a sound card would.

#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

using velmora::test::BarSpec;

/** A JACK server of its own, stopped by its process id when the object goes. */
class DummyJackServer
{
public:
    DummyJackServer() : name ("vm-" + std::to_string (::getpid()))
    {
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
        std::vector<std::string> words { "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256" };
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);
        if (::posix_spawnp (&pid, "jackd", nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
    }

    ~DummyJackServer()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50; ++i)
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    DummyJackServer (const DummyJackServer&) = delete;
    DummyJackServer& operator= (const DummyJackServer&) = delete;

    [[nodiscard]] bool started() const noexcept { return pid > 0; }

private:
    std::string name;
    pid_t pid = -1;
};

/** Hands every block on to the player and counts the samples the device asked for. */
class CountingCallback : public juce::AudioIODeviceCallback
{
public:
    explicit CountingCallback (juce::AudioIODeviceCallback& player) : inner (player) {}

    void audioDeviceIOCallbackWithContext (const float* const* input, int inputs, float* const* output, int outputs,
                                           int samples, const juce::AudioIODeviceCallbackContext& context) override
    {
        inner.audioDeviceIOCallbackWithContext (input, inputs, output, outputs, samples, context);
        counted.fetch_add (samples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { inner.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { inner.audioDeviceStopped(); }

    std::atomic<std::int64_t> counted { 0 };

private:
    juce::AudioIODeviceCallback& inner;
};

/** The song position, the samples the device asked for so far and the time, read together. */
struct Reading
{
    double position = 0.0;
    std::int64_t samples = 0;
    std::chrono::steady_clock::time_point time;
};

TEST (ProcessorUnderJack, PlaysAPublishedSongInRealTime)
{
    juce::ScopedJuceInitialiser_GUI juce;
    DummyJackServer server;
    ASSERT_TRUE (server.started()) << "jackd could not be started: scripts/setup installs jackd2";

    juce::AudioDeviceManager devices;
    juce::AudioIODeviceType* type = nullptr;
    for (auto* available : devices.getAvailableDeviceTypes())
        if (available->getTypeName() == "JACK")
            type = available;
    ASSERT_NE (type, nullptr) << "JUCE was built without JACK";
    // The server takes a moment to come up; until then the type lists no device.
    type->scanForDevices();
    for (int i = 0; i < 100 && type->getDeviceNames (false).isEmpty(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        type->scanForDevices();
    }
    ASSERT_FALSE (type->getDeviceNames (false).isEmpty()) << "the dummy JACK server did not come up";
    devices.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_EQ (devices.initialise (0, 2, nullptr, true), juce::String());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);

    const auto processor = velmora::test::make_standalone();
    juce::AudioProcessorPlayer player;
    player.setProcessor (processor.get());
    CountingCallback counter (player);
    devices.addAudioCallback (&counter);

    processor->publishSong (velmora::test::make_song ({ BarSpec {}, BarSpec {}, BarSpec {}, BarSpec {} }, 0.0,
                                                      velmora::test::sine_audio (8.0)));
    processor->rebuildClicks();
    auto& playback = processor->playback();
    // Let the device reach its steady pace before measuring.
    for (int i = 0; i < 50 && playback.sampleRate() == 0.0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    ASSERT_EQ (playback.sampleRate(), 48000.0);

    const auto read = [&] {
        return Reading { playback.rawPosition(), counter.counted.load(), std::chrono::steady_clock::now() };
    };
    playback.peak.exchange (0.0f);
    playback.playing = true;
    const auto start = read();
    // A busy machine may wake this thread late; the figures below are measured, not assumed.
    std::this_thread::sleep_until (start.time + std::chrono::seconds (2));
    const auto end = read();
    const float peak = playback.peak.exchange (0.0f);

    devices.removeAudioCallback (&counter);
    player.setProcessor (nullptr);
    devices.closeAudioDevice();

    // The song moves exactly as far as the device played, within the block read between
    // the two figures at either end.
    const double advanced = end.position - start.position;
    const double played = static_cast<double> (end.samples - start.samples) / 48000.0;
    EXPECT_NEAR (advanced, played, 2.0 * 256.0 / 48000.0);
    // And the device plays in real time: its samples over the time that passed.
    const double elapsed = std::chrono::duration<double> (end.time - start.time).count();
    EXPECT_NEAR (played / elapsed, 1.0, 0.1) << played << " s played in " << elapsed << " s";
    EXPECT_GT (peak, 0.0f);
}

} // namespace
