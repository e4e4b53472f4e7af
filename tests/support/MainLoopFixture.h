#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "support/TemporaryFolder.h"

// A test on the main run loop: the manual clock at 0, a fresh device root in a temporary folder
// (removed with the test), the log captured, and the run loop, the default notification centre and
// the user defaults' registration domain cleared when the test ends; downloads still running then
// are cancelled (their blocks dropped) and the download time-outs go back to their defaults.
class MainLoopFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& root() const { return m_folder->path(); }
    ns::LogCapture& logs() { return *m_logs; }

    // Advances the manual clock, running everything due on the way.
    void runFor(double seconds);
    // Pumps the loop until the condition holds; false after the real time-out.
    bool runUntil(const std::function<bool()>& condition, double realTimeoutSeconds = 10.0);

private:
    std::unique_ptr<fixtures::TemporaryFolder> m_folder;
    std::unique_ptr<ns::LogCapture> m_logs;
};
