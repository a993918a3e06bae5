// A fixture for audio tests: an application on the virtual clock over a temporary assets folder with WAV
// files of known lengths, a fresh null audio device, and a speaker object with an AudioSource.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/audio/WavFile.h"
#include "engine/backends/null/NullAudioDevice.h"
#include "tests/support/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace AudioTest {

/// Sample rate of the test sounds: low, so the files stay small.
constexpr int TestRate = 8000;

class AudioFixture : public ::testing::Test
{
protected:
    AudioFixture()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Root = std::filesystem::temp_directory_path() /
               ("twirlo-audio-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Root);
        WriteSound("sounds/half.wav", 0.5);
        WriteSound("sounds/tenth.wav", 0.1);
        WriteSound("sounds/second.wav", 1.0);
        Half = MakeClip("sounds/half.wav");
        Tenth = MakeClip("sounds/tenth.wav");
        Second = MakeClip("sounds/second.wav");
        Engine::ApplicationDef def; // its engine context starts on the null sound device
        def.AssetsRoot = Root;
        App = std::make_unique<Engine::Application>(def);
        Source = &App->GetWorld().CreateObject("Speaker").AddBehaviour<Engine::AudioSource>();
    }
    ~AudioFixture() override
    {
        App.reset();
        std::filesystem::remove_all(Root);
    }

    /// A silent mono WAV of `seconds` under the assets root.
    void WriteSound(const std::string& path, double seconds) const
    {
        const std::vector<float> silence(static_cast<std::size_t>(seconds * TestRate), 0.0f);
        Engine::WavFile::WriteMono16(Root / path, TestRate, silence);
    }
    void WriteText(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories((Root / path).parent_path());
        std::ofstream(Root / path, std::ios::binary) << text;
    }
    static std::unique_ptr<Engine::AudioClip> MakeClip(const std::string& file)
    {
        auto clip = std::make_unique<Engine::AudioClip>();
        clip->File = file;
        return clip;
    }

    Engine::NullAudioDevice& Device() { return *Engine::Audio::Null(); }
    /// The state of `voice`; fails the test when the device does not know it.
    Engine::NullAudioDevice::VoiceState VoiceOf(Engine::VoiceId voice)
    {
        const auto state = Device().Voice(voice);
        EXPECT_TRUE(state.has_value()) << "voice " << voice;
        return state.value_or(Engine::NullAudioDevice::VoiceState{});
    }
    /// The voice the source's latest start made.
    Engine::VoiceId LatestVoice() { return Device().Started().empty() ? 0 : Device().Started().back().Id; }
    void Seconds(double seconds) { App->RunFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    EngineTest::LogRecorder Logs;
    std::filesystem::path Root;
    std::unique_ptr<Engine::AudioClip> Half;
    std::unique_ptr<Engine::AudioClip> Tenth;
    std::unique_ptr<Engine::AudioClip> Second;
    std::unique_ptr<Engine::Application> App;
    Engine::AudioSource* Source = nullptr;
};

} // namespace AudioTest
