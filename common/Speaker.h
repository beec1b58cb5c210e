#pragma once

// Tones on the speaker (the platform's Beep, which holds the caller for the
// tone's duration) and the deliverable's sound functions.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace common {

// One step of a sound pattern: a tone, or a silent pause of the duration.
struct ToneStep {
    std::int16_t frequency;  // Hz; raised to at least 37
    std::uint32_t durationMs;
    bool pause = false;
};

class kelspeakerclass {
  public:
    static constexpr std::int16_t kLowestFrequency = 37;

    kelspeakerclass();   // silences the speaker: Beep(0, 0)
    ~kelspeakerclass();  // the same
    kelspeakerclass(const kelspeakerclass&) = delete;
    kelspeakerclass& operator=(const kelspeakerclass&) = delete;

    // Nothing while muted; else Beep(max(frequency, 37), duration).
    void Tone(std::int16_t frequency, std::uint32_t durationMs);

    // Plays the steps, testing mute before each one (a muted speaker sleeps
    // no pause either).
    void Play(std::span<const ToneStep> steps);

    void WarningPattern();  // 800/50, 700/50
    void ErrorPair();       // 100/50, 250/10
    void ErrorPattern();    // error pair, 100 ms pause, error pair

    void SetMute(bool mute) { mute_.store(mute); }
    bool Muted() const { return mute_.load(); }

  private:
    std::atomic<bool> mute_{false};
};

// The deliverable's one speaker object. CreateSpeaker always makes a new one;
// DestroySpeaker lets it go. The sound functions create it on first use.
void CreateSpeaker();
void DestroySpeaker();
std::shared_ptr<kelspeakerclass> Speaker();  // created when there is none

void SpeakerClick();        // 37 Hz for 1 ms
void SpeakerWarningBeep();  // 100 ms
void SpeakerErrorBeep();    // 220 ms

}  // namespace common
