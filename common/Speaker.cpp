/*
 * Plays short tone patterns through one shared speaker object, made on demand and replaceable at
 * any time. Callers take a shared pointer under the lock and play after releasing it, so a long
 * pattern does not block CreateSpeaker or DestroySpeaker.
 */
#include "common/Speaker.h"

#include <algorithm>
#include <mutex>

#include "platform/Sleep.h"
#include "platform/Speaker.h"

namespace common {

namespace {

constexpr ToneStep kWarningPattern[] = {{800, 50}, {700, 50}};
constexpr ToneStep kErrorPair[] = {{100, 50}, {250, 10}};
constexpr ToneStep kErrorPattern[] = {{100, 50}, {250, 10}, {0, 100, true}, {100, 50}, {250, 10}};

// Guards the pointer only; a speaker being played stays alive through its
// shared pointer while another thread replaces or drops it.
std::mutex speakerLock;
std::shared_ptr<kelspeakerclass> speaker;

}  // namespace

kelspeakerclass::kelspeakerclass() { platform::Beep(0, 0); }

kelspeakerclass::~kelspeakerclass() { platform::Beep(0, 0); }

void kelspeakerclass::Tone(std::int16_t frequency, std::uint32_t durationMs) {
    if (Muted()) return;
    platform::Beep(static_cast<std::uint32_t>(std::max(frequency, kLowestFrequency)), durationMs);
}

void kelspeakerclass::Play(std::span<const ToneStep> steps) {
    for (const ToneStep& step : steps) {
        // Muting from another thread takes effect at the next step; a tone already started runs to
        // its end.
        if (Muted()) return;
        if (step.pause) {
            platform::Sleep(step.durationMs);
        } else {
            Tone(step.frequency, step.durationMs);
        }
    }
}

void kelspeakerclass::WarningPattern() { Play(kWarningPattern); }
void kelspeakerclass::ErrorPair() { Play(kErrorPair); }
void kelspeakerclass::ErrorPattern() { Play(kErrorPattern); }

void CreateSpeaker() {
    // Built before the lock is taken, and the replaced speaker is released after it is dropped,
    // since both constructor and destructor call Beep. The new speaker starts unmuted.
    auto fresh = std::make_shared<kelspeakerclass>();
    std::lock_guard lock(speakerLock);
    speaker.swap(fresh);
}

void DestroySpeaker() {
    // Declared before the guard so that it is destroyed after the unlock.
    std::shared_ptr<kelspeakerclass> old;
    std::lock_guard lock(speakerLock);
    speaker.swap(old);
}

std::shared_ptr<kelspeakerclass> Speaker() {
    std::lock_guard lock(speakerLock);
    if (!speaker) speaker = std::make_shared<kelspeakerclass>();
    return speaker;
}

void SpeakerClick() { Speaker()->Tone(1, 1); }
void SpeakerWarningBeep() { Speaker()->WarningPattern(); }
void SpeakerErrorBeep() { Speaker()->ErrorPattern(); }

}  // namespace common
