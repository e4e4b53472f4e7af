#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace services {

// The crash reporter: once enabled, a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL)
// writes a report into "crash-reports/" in the data folder — the signal, the time, the
// application identifier, the process and a backtrace — and then ends the process with the
// signal's default action, as if no handler were there. The handler does only
// async-signal-safe work; everything it needs is prepared when the reporter is enabled.
class CrashReporter {
public:
    // Installs the handlers (once per process) and sets the identifier and folder that reports
    // use. An error, and no handlers, when the reports folder cannot be made.
    static std::optional<ns::Error> enableWithAppID(std::string_view appID);
    static bool isEnabled();

    // The reports folder of the data folder in force, and the reports in it, oldest first.
    static std::filesystem::path reportsFolder();
    static std::vector<std::filesystem::path> reports();
};

}
