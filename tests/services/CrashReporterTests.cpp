/*
 * Tests the crash reporter inside death-test child processes: each child enables it and dies, and
 * the parent reads the report the child left in the reports folder. The checks cover the signal
 * line, app id, time and a non-empty backtrace for five fatal signals, and that enabling fails
 * with an error when the folder cannot be created.
 */
#include <csignal>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/services/CrashReporter.h"
#include "support/MainLoopFixture.h"

using namespace services;

namespace {

using CrashReporterTest = MainLoopFixture;

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CrashReporterTest, AFatalSignalWritesAReportAndEndsTheProcessWithThatSignal)
{
    struct Case {
        int number;
        const char* name;
    };
    for (auto [number, name] : { Case { SIGSEGV, "SIGSEGV" }, Case { SIGABRT, "SIGABRT" }, Case { SIGBUS, "SIGBUS" },
             Case { SIGFPE, "SIGFPE" }, Case { SIGILL, "SIGILL" } }) {
        SCOPED_TRACE(name);
        // The folder is cleared for each signal, so exactly one report belongs to the current
        // case.
        std::filesystem::remove_all(CrashReporter::reportsFolder());
        EXPECT_EXIT(
            {
                if (!CrashReporter::enableWithAppID("0123456789abcdef01234567"))
                    raise(number);
                _exit(0);
            },
            ::testing::KilledBySignal(number), "");

        auto reports = CrashReporter::reports();
        ASSERT_EQ(reports.size(), 1u);
        auto report = readText(reports[0]);
        EXPECT_NE(report.find(fmt::format("Signal: {} ({})", number, name)), std::string::npos) << report;
        EXPECT_NE(report.find("App ID: 0123456789abcdef01234567"), std::string::npos) << report;
        // Only checks that the time stamp starts with "20".
        EXPECT_NE(report.find("Time: 20"), std::string::npos) << report;
        auto backtrace = report.find("Backtrace:\n");
        ASSERT_NE(backtrace, std::string::npos) << report;
        // At least 20 characters after the heading are taken as a sign that frames were written.
        EXPECT_GT(report.size(), backtrace + 20) << "the backtrace has frames";
    }
    EXPECT_FALSE(CrashReporter::isEnabled()) << "the handlers were installed in the children only";
}

TEST_F(CrashReporterTest, AnAbortReportsTheAbort)
{
    EXPECT_EXIT(
        {
            CrashReporter::enableWithAppID("0123456789abcdef01234567");
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    auto reports = CrashReporter::reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(readText(reports[0]).find("(SIGABRT)"), std::string::npos);
}

TEST_F(CrashReporterTest, NoHandlersWithoutAReportsFolder)
{
    std::filesystem::create_directories(CrashReporter::reportsFolder().parent_path());
    // A plain file at the folder's path keeps the folder from being created.
    std::ofstream(CrashReporter::reportsFolder()) << "in the way";
    auto error = CrashReporter::enableWithAppID("0123456789abcdef01234567");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->localizedDescription().find("crash reports folder"), std::string::npos);
    EXPECT_FALSE(CrashReporter::isEnabled());
}

}
