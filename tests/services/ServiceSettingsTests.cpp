/*
 * Tests the service settings readers. After registerDefaultSettings they return built-in
 * identifiers of fixed shapes and no analytics endpoint. A non-empty user default overrides each
 * one, an empty one brings the built-in back, and an override saved by synchronize is read again
 * after the defaults are reset.
 */
#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "platform/services/ServiceSettings.h"
#include "support/MainLoopFixture.h"

using namespace services;

namespace {

using ServiceSettingsTest = MainLoopFixture;

// Whether the text has the form: 'D' a decimal digit, 'h' a lower-case hexadecimal digit, 'A' a
// capital letter, anything else itself.
bool hasForm(std::string_view text, std::string_view form)
{
    // The lengths must match first, so each character of the text lines up with one character of
    // the form.
    if (text.size() != form.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // For "UA-12345678-1" against "AA-DDDDDDDD-D", U and A pass as capitals, the hyphens match
        // themselves and each digit passes as D.
        bool fits = form[i] == 'D' ? (c >= '0' && c <= '9')
            : form[i] == 'h'       ? ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
            : form[i] == 'A'       ? (c >= 'A' && c <= 'Z')
                                   : c == form[i];
        if (!fits)
            return false;
    }
    return true;
}

TEST_F(ServiceSettingsTest, TheBuiltInIdentifiersHaveTheirServicesForms)
{
    registerDefaultSettings();
    EXPECT_TRUE(hasForm(appEventsAppID(), "DDDDDDDDDDDDDDD")) << appEventsAppID();
    EXPECT_TRUE(hasForm(crashReporterAppID(), "hhhhhhhhhhhhhhhhhhhhhhhh")) << crashReporterAppID();
    EXPECT_TRUE(hasForm(analyticsTrackingID(), "AA-DDDDDDDD-D")) << analyticsTrackingID();
    EXPECT_EQ(analyticsEndpoint(), std::nullopt);

    // They live in the registration domain, where every reader of the defaults sees them.
    EXPECT_EQ(ns::UserDefaults::standard().stringForKey(std::string(kAnalyticsTrackingIDKey)), analyticsTrackingID());
}

TEST_F(ServiceSettingsTest, TheUserDefaultsOverrideTheBuiltInValues)
{
    registerDefaultSettings();
    auto& defaults = ns::UserDefaults::standard();
    defaults.setObjectForKey("111111111111111", std::string(kAppEventsAppIDKey));
    defaults.setObjectForKey("0123456789abcdef01234567", std::string(kCrashReporterAppIDKey));
    defaults.setObjectForKey("UA-87654321-2", std::string(kAnalyticsTrackingIDKey));
    defaults.setObjectForKey("https://collect.example/batch", std::string(kAnalyticsEndpointKey));

    EXPECT_EQ(appEventsAppID(), "111111111111111");
    EXPECT_EQ(crashReporterAppID(), "0123456789abcdef01234567");
    EXPECT_EQ(analyticsTrackingID(), "UA-87654321-2");
    EXPECT_EQ(analyticsEndpoint(), "https://collect.example/batch");

    // An empty text is no setting: the built-in value comes back.
    defaults.setObjectForKey("", std::string(kAnalyticsTrackingIDKey));
    defaults.setObjectForKey("", std::string(kAnalyticsEndpointKey));
    // It is compared with the built-in constant rather than a literal, so the test holds whatever
    // that value is.
    EXPECT_EQ(analyticsTrackingID(), kBuiltInAnalyticsTrackingID);
    EXPECT_EQ(analyticsEndpoint(), std::nullopt);
}

TEST_F(ServiceSettingsTest, AnOverrideSurvivesInTheSettingsFile)
{
    ns::UserDefaults::standard().setObjectForKey("UA-11223344-5", std::string(kAnalyticsTrackingIDKey));
    // synchronize returns no error on success, and the value it wrote is the one expected to
    // outlast the reset.
    ASSERT_EQ(ns::UserDefaults::standard().synchronize(), std::nullopt);
    // After the reset only the settings file can supply the override, and registerDefaultSettings
    // adds the built-ins beneath it.
    ns::UserDefaults::standard().reset();
    registerDefaultSettings();
    EXPECT_EQ(analyticsTrackingID(), "UA-11223344-5");
}

}
