#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Error.h"

namespace av {

inline constexpr const char* AudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* AudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

// Whether the user lets the application record ('undt', 'deny', 'grnt').
enum class AudioSessionRecordPermission : unsigned {
    Undetermined = 0x756e6474,
    Denied = 0x64656e79,
    Granted = 0x67726e74,
};

// The process's audio session: what kind of audio the application makes (its category) and
// whether it is active. Devices are chosen by AudioDevices; the session reports whether an
// input is available from there. Thread-safe.
class AudioSession {
public:
    static std::shared_ptr<AudioSession> sharedInstance();

    // The category in force; SoloAmbient until set.
    std::string category() const;
    // Fails, with an error and the category unchanged, for a name that is not a category or
    // while the session refuses (setRefuseForTesting).
    bool setCategory(const std::string& category, ns::Error* error = nullptr);

    bool isActive() const;
    // Fails, with an error, while the session refuses.
    bool setActive(bool active, ns::Error* error = nullptr);

    // Whether an audio input is available (the configured input device).
    bool isInputAvailable() const;
    AudioSessionRecordPermission recordPermission() const;

    // Tests: while set, the session refuses every change, as a phone's does when another
    // application holds the audio hardware.
    static void setRefuseForTesting(bool refuse);

    // Tests: back to the state of a new process (SoloAmbient, inactive, not refusing).
    void resetForTesting();

protected:
    AudioSession() = default;

private:
    bool refuse(ns::Error* error) const;

    mutable std::mutex m_lock;
    std::string m_category = AudioSessionCategorySoloAmbient; // guarded by m_lock
    bool m_active = false; // guarded by m_lock
};

}
