/*
 * Tests that each app activation appends one record holding the application identifier and a UTC
 * time. When no identifier was set in code, the one from the user defaults is used, and a failed
 * write is logged.
 */
#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "platform/services/AppEvents.h"
#include "platform/services/ServiceSettings.h"
#include "services/ServicesFixture.h"

using namespace services;

namespace {

using AppEventsTest = ServicesFixture;

TEST_F(AppEventsTest, EachActivationAppendsALineWithTheApplicationIdentifier)
{
    AppEvents::setDefaultAppID("123456789012345");
    AppEvents::activateApp();
    AppEvents::activateApp();

    auto events = AppEvents::recordedEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events) {
        EXPECT_EQ(event["event"], ns::Value("activateApp"));
        EXPECT_EQ(event["appID"], ns::Value("123456789012345"));
        ASSERT_TRUE(event["time"].isString());
        // A final 'Z' marks the time as UTC.
        EXPECT_EQ(event["time"].asString()->back(), 'Z');
    }
}

TEST_F(AppEventsTest, WithoutAnIdentifierSetTheSettingsOneIsUsed)
{
    ns::UserDefaults::standard().setObjectForKey("999999999999999", std::string(kAppEventsAppIDKey));
    AppEvents::activateApp();
    auto events = AppEvents::recordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["appID"], ns::Value("999999999999999"));
}

TEST_F(AppEventsTest, AnActivationThatCannotBeWrittenIsLogged)
{
    // A directory where the events file belongs makes the append fail.
    std::filesystem::create_directories(AppEvents::eventsFile());
    AppEvents::activateApp();
    EXPECT_TRUE(logs().contains("App events: cannot record the activation"));
}

}
