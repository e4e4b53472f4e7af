#include "platform/media/AudioSession.h"

#include <array>
#include <atomic>
#include <string_view>

#include <fmt/format.h>

#include "platform/media/AudioDevices.h"

namespace av {

namespace {

// The session's statuses: a bad parameter ('-50'), and the hardware held elsewhere ('!pri').
constexpr long kBadParameter = -50;
constexpr long kInsufficientPriority = 0x21707269;

constexpr std::array<std::string_view, 5> kCategories {
    AudioSessionCategoryAmbient,
    AudioSessionCategorySoloAmbient,
    AudioSessionCategoryPlayback,
    AudioSessionCategoryRecord,
    AudioSessionCategoryPlayAndRecord,
};

std::atomic<bool> g_refuse { false };

}

std::shared_ptr<AudioSession> AudioSession::sharedInstance()
{
    static const std::shared_ptr<AudioSession> instance(new AudioSession());
    return instance;
}

std::string AudioSession::category() const
{
    std::lock_guard guard(m_lock);
    return m_category;
}

bool AudioSession::refuse(ns::Error* error) const
{
    if (!g_refuse.load())
        return false;
    if (error)
        *error = ns::Error::make(kOSStatusErrorDomain, kInsufficientPriority, "The audio session is in use by another application.");
    return true;
}

bool AudioSession::setCategory(const std::string& category, ns::Error* error)
{
    if (refuse(error))
        return false;
    if (std::find(kCategories.begin(), kCategories.end(), category) == kCategories.end()) {
        if (error)
            *error = ns::Error::make(kOSStatusErrorDomain, kBadParameter, fmt::format("\u201c{}\u201d is not an audio session category.", category));
        return false;
    }
    std::lock_guard guard(m_lock);
    m_category = category;
    return true;
}

bool AudioSession::isActive() const
{
    std::lock_guard guard(m_lock);
    return m_active;
}

bool AudioSession::setActive(bool active, ns::Error* error)
{
    if (refuse(error))
        return false;
    std::lock_guard guard(m_lock);
    m_active = active;
    return true;
}

bool AudioSession::isInputAvailable() const
{
    return AudioDevices::isInputAvailable();
}

AudioSessionRecordPermission AudioSession::recordPermission() const
{
    return AudioSessionRecordPermission::Granted;
}

void AudioSession::setRefuseForTesting(bool refuse)
{
    g_refuse.store(refuse);
}

void AudioSession::resetForTesting()
{
    g_refuse.store(false);
    std::lock_guard guard(m_lock);
    m_category = AudioSessionCategorySoloAmbient;
    m_active = false;
}

}
