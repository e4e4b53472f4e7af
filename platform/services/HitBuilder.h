#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/AnalyticsParameters.h"

namespace services {

// Builds the parameters of one analytics hit: an event, a screen view or an exception, plus
// whatever is set on the builder for that hit alone. A value type.
class HitBuilder {
public:
    // An event; the label and the value are left out when absent.
    static HitBuilder createEventWithCategory(std::string category, std::string action,
        std::optional<std::string> label = std::nullopt, std::optional<std::int64_t> value = std::nullopt);
    static HitBuilder createScreenView();
    static HitBuilder createExceptionWithDescription(std::string description, bool fatal);

    // Sets a parameter of this hit; none removes it. Returns the builder for chaining.
    HitBuilder& set(std::string_view parameter, std::optional<std::string> value);
    std::optional<std::string> get(std::string_view parameter) const;

    HitParameters build() const { return m_parameters; }

private:
    explicit HitBuilder(std::string_view hitType);

    HitParameters m_parameters;
};

}
