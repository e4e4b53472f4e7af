#pragma once

#include <memory>
#include <string>

class VoxVoiceHUD;

// What the recording overlay reports. Both operations are optional: the overlay asks the
// matching respondsTo... query before each call and sends nothing to a delegate that answers no.
class VoxVoiceHUDDelegate {
public:
    virtual ~VoxVoiceHUDDelegate() = default;

    // A recording was finished by the Finish button or a touch on the overlay: the file it went
    // to (a device path) and the overlay's time counter in seconds.
    virtual bool respondsToVoxVoiceHUDVoiceRecordedLength() const { return false; }
    virtual void VoxVoiceHUDVoiceRecordedLength(const std::shared_ptr<VoxVoiceHUD>& hud, const std::string& path, float length) { }

    // The overlay's cancel path ran.
    virtual bool respondsToVoiceRecordCancelledByUser() const { return false; }
    virtual void voiceRecordCancelledByUser(const std::shared_ptr<VoxVoiceHUD>& hud) { }
};
