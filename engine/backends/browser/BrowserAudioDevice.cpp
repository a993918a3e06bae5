// Sound through the page's Web Audio context. Browsers start a page's sound only after the player touched
// it: the context is resumed on the first touch, click or key, and a one-shot sound asked for before then
// is skipped (it would otherwise all play at once at the first touch).
#include "engine/backends/browser/BrowserAudioDevice.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include <set>
#include <string>

// The JavaScript below is text to the compiler: formatted as C++ it would break.
// clang-format off
EM_JS(int, WebAudioOpen, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context)
        return 0;
    var audio = {context : new Context(), clips : {}, voices : {}};
    Module.twirloAudio = audio;
    var reported = false;
    var reportRunning = function()
    {
        if (audio.context.state === "running" && !reported)
            console.info("twirlo: sound is on");
        reported = reported || audio.context.state === "running";
    };
    audio.context.onstatechange = reportRunning;
    reportRunning(); // a browser that lets pages play sound at once
    var resume = function()
    {
        if (audio.context.state !== "running")
            audio.context.resume().catch(function(error) { console.warn("twirlo: sound cannot start: " + error); });
    };
    ["pointerdown", "touchend", "mousedown", "keydown"].forEach(function(type) {
        window.addEventListener(type, resume, {capture : true, passive : true});
    });
    audio.play = function(voice)
    {
        var source = audio.context.createBufferSource();
        source.buffer = voice.clip.buffer;
        source.loop = voice.loop;
        source.connect(voice.gain);
        source.onended = function()
        {
            if (voice.source === source)
                audio.end(voice);
        };
        voice.source = source;
        voice.startedAt = audio.context.currentTime - voice.offset;
        source.start(0, voice.offset);
    };
    audio.end = function(voice)
    {
        if (voice.source)
        {
            voice.source.onended = null;
            try
            {
                voice.source.stop();
            }
            catch (error)
            {
            }
        }
        voice.source = null;
        voice.gain.disconnect();
        delete audio.voices[voice.id];
    };
    return 1;
});

// 1: started (or starting once its clip is decoded); 0: skipped, the page's sound is not on yet; -1: the
// file cannot be read or decoded.
EM_JS(int, WebAudioStart, (double id, const char* file, double gain, int loop), {
    var audio = Module.twirloAudio;
    if (!loop && audio.context.state !== "running")
        return 0;
    var path = UTF8ToString(file);
    var clip = audio.clips[path];
    if (!clip)
    {
        var bytes;
        try
        {
            bytes = FS.readFile(path);
        }
        catch (error)
        {
            return -1;
        }
        clip = audio.clips[path] = {buffer : null, failed : false, waiting : []};
        audio.context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
            .then(
                function(buffer) {
                    clip.buffer = buffer;
                    clip.waiting.forEach(function(voice) {
                        if (audio.voices[voice.id] === voice && !voice.paused)
                            audio.play(voice);
                    });
                    clip.waiting = [];
                },
                function(error) {
                    clip.failed = true;
                    console.error("twirlo: the sound " + path + " cannot be decoded: " + error);
                    clip.waiting.forEach(function(voice) { audio.end(voice); });
                    clip.waiting = [];
                });
    }
    if (clip.failed)
        return -1;
    var voice = {id : id, clip : clip, loop : !!loop, gain : audio.context.createGain(), offset : 0,
                 paused : false, source : null, startedAt : 0};
    voice.gain.gain.value = gain;
    voice.gain.connect(audio.context.destination);
    audio.voices[id] = voice;
    if (clip.buffer)
        audio.play(voice);
    else
        clip.waiting.push(voice);
    return 1;
});

EM_JS(void, WebAudioSetGain, (double id, double gain), {
    var voice = Module.twirloAudio.voices[id];
    if (voice)
        voice.gain.gain.value = gain;
});

EM_JS(void, WebAudioSetPaused, (double id, int paused), {
    var audio = Module.twirloAudio;
    var voice = audio.voices[id];
    if (!voice || voice.paused === !!paused)
        return;
    voice.paused = !!paused;
    if (paused && voice.source)
    {
        var duration = voice.clip.buffer.duration;
        var played = audio.context.currentTime - voice.startedAt;
        voice.offset = voice.loop ? played % duration : Math.min(played, duration);
        var source = voice.source;
        voice.source = null;
        source.onended = null;
        source.stop();
    }
    else if (!paused && voice.clip.buffer)
        audio.play(voice);
});

EM_JS(void, WebAudioStop, (double id), {
    var voice = Module.twirloAudio.voices[id];
    if (voice)
        Module.twirloAudio.end(voice);
});

EM_JS(int, WebAudioIsActive, (double id), { return Module.twirloAudio.voices[id] ? 1 : 0; });
// clang-format on

namespace Engine {
namespace {

float ClampedGain(float gain)
{
    return std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
}

// Voice ids go to JavaScript as doubles: exact far beyond any count of voices a process starts.
double JsId(VoiceId voice)
{
    return static_cast<double>(voice);
}

class BrowserAudioDevice final : public AudioDevice
{
public:
    const char* Name() const override { return "Web Audio"; }

    VoiceId Start(const VoiceStart& start) override
    {
        const VoiceId voice = Audio::NewVoiceId();
        const int started =
            WebAudioStart(JsId(voice), start.File.c_str(), ClampedGain(start.Gain), start.Loop ? 1 : 0);
        if (started >= 0)
            return voice; // skipped before the first touch: a voice that has already ended
        if (_reported.insert(start.File.string()).second)
            Log::Error("Sound '" + start.Clip + "' can't be played: " + start.File.string() +
                       " cannot be read");
        return 0;
    }

    void SetGain(VoiceId voice, float gain) override { WebAudioSetGain(JsId(voice), ClampedGain(gain)); }
    void SetPaused(VoiceId voice, bool paused) override { WebAudioSetPaused(JsId(voice), paused ? 1 : 0); }
    void Stop(VoiceId voice) override { WebAudioStop(JsId(voice)); }
    bool IsActive(VoiceId voice) const override { return WebAudioIsActive(JsId(voice)) != 0; }

private:
    std::set<std::string> _reported;
};

} // namespace

std::unique_ptr<AudioDevice> OpenBrowserAudioDevice(std::string& error)
{
    if (!WebAudioOpen())
    {
        error = "the browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<BrowserAudioDevice>();
}

} // namespace Engine
