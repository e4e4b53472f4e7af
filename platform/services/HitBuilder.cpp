/*
 * Builds the parameter map of one hit, keyed by wire names. Each factory seeds the hit type under
 * kHitType and then fills its fields through set(), where an absent value means the key is
 * removed.
 */
#include "platform/services/HitBuilder.h"

namespace services {

HitBuilder::HitBuilder(std::string_view hitType)
{
    m_parameters.emplace(kHitType, hitType);
}

HitBuilder HitBuilder::createEventWithCategory(std::string category, std::string action,
    std::optional<std::string> label, std::optional<std::int64_t> value)
{
    HitBuilder builder(kHitTypeEvent);
    builder.set(kEventCategory, std::move(category));
    builder.set(kEventAction, std::move(action));
    // An absent label leaves kEventLabel out; in a fresh builder there is nothing to erase.
    builder.set(kEventLabel, std::move(label));
    // The value is sent as decimal text: 42 becomes "42" and -3 becomes "-3".
    if (value)
        builder.set(kEventValue, std::to_string(*value));
    return builder;
}

HitBuilder HitBuilder::createScreenView()
{
    return HitBuilder(kHitTypeScreenView);
}

HitBuilder HitBuilder::createExceptionWithDescription(std::string description, bool fatal)
{
    HitBuilder builder(kHitTypeException);
    builder.set(kExceptionDescription, std::move(description));
    // Fatality travels as "1" or "0".
    builder.set(kExceptionFatal, fatal ? "1" : "0");
    return builder;
}

HitBuilder& HitBuilder::set(std::string_view parameter, std::optional<std::string> value)
{
    // insert_or_assign replaces an earlier value, so setting kHitType again changes the hit's
    // type.
    if (value)
        m_parameters.insert_or_assign(std::string(parameter), std::move(*value));
    else if (auto it = m_parameters.find(parameter); it != m_parameters.end())
        m_parameters.erase(it);
    return *this;
}

std::optional<std::string> HitBuilder::get(std::string_view parameter) const
{
    if (auto it = m_parameters.find(parameter); it != m_parameters.end())
        return it->second;
    return std::nullopt;
}

}
