#pragma once

#include "platform/services/Analytics.h"
#include "platform/services/AppEvents.h"
#include "support/MainLoopFixture.h"

// A main-loop test with the analytics and app-events clients as at the start of a process.
class ServicesFixture : public MainLoopFixture {
protected:
    void SetUp() override
    {
        MainLoopFixture::SetUp();
        services::Analytics::sharedInstance().reset();
        services::AppEvents::reset();
    }

    void TearDown() override
    {
        services::Analytics::sharedInstance().reset();
        services::AppEvents::reset();
        MainLoopFixture::TearDown();
    }
};
