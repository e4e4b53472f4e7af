/*
 * Installs handlers for the fatal signals in kFatalSignals. On a crash, a handler writes a
 * plain-text report to crash-<seconds>-<pid>.txt in the reports folder and then re-raises the
 * signal under its default action. The handler reads only the fixed global buffers, which
 * enableWithAppID() fills while the signals are blocked on the calling thread. It builds its text
 * in stack-held SignalSafeText buffers and does its output with open, write and
 * backtrace_symbols_fd. reports() lists the report files afterwards.
 */
#include "platform/services/CrashReporter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/FileManager.h"

namespace services {

namespace {

// Pairs a signal number with the name printed in the report; kFatalSignals drives both handler
// installation and naming.
struct FatalSignal {
    int number;
    const char* name;
};

constexpr std::array kFatalSignals {
    FatalSignal { SIGSEGV, "SIGSEGV" },
    FatalSignal { SIGABRT, "SIGABRT" },
    FatalSignal { SIGBUS, "SIGBUS" },
    FatalSignal { SIGFPE, "SIGFPE" },
    FatalSignal { SIGILL, "SIGILL" },
};

// What the handler reads; written only while the fatal signals are blocked.
std::array<char, 4096> g_folder {};
// store() cuts a longer identifier to 255 characters, keeping the last byte for the terminator.
std::array<char, 256> g_appID {};
// Set by exchange() in enableWithAppID(), so the handlers and the alternate stack are installed
// once per process; later calls only refresh the folder and identifier buffers.
std::atomic<bool> g_enabled { false };
// Static so that it already exists when the stack overflows; 64 KiB, 16-byte aligned.
alignas(16) std::array<char, 64 * 1024> g_alternateStack {};

// Copies a text into a fixed buffer, cut to fit, always terminated.
template<std::size_t N>
void store(std::array<char, N>& buffer, std::string_view text)
{
    // N - 1 keeps room for the terminator: a 300-character text stored into a 256-byte buffer
    // keeps its first 255 characters.
    std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(buffer.data(), text.data(), length);
    buffer[length] = '\0';
}

// A text assembled without allocating, for the signal handler.
class SignalSafeText {
public:
    // Stops silently at capacity, so m_length never exceeds the buffer size.
    void append(const char* text)
    {
        while (*text && m_length < m_data.size())
            m_data[m_length++] = *text++;
    }
    // Digits are produced least significant first, then copied out in reverse. For example, 7 with
    // minimumDigits 2 collects "7" then a padding "0", which prints as "07". Bases up to 16 are
    // covered by the digit table, and 24 slots hold the 20 decimal digits of the largest 64-bit
    // value.
    void appendNumber(std::uint64_t value, unsigned base = 10, int minimumDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && count < 24);
        while (count < minimumDigits && count < 24)
            digits[count++] = '0';
        while (count && m_length < m_data.size())
            m_data[m_length++] = digits[--count];
    }
    // "YYYY-MM-DDTHH:MM:SSZ" of Unix seconds, by the civil-from-days conversion (no library call).
    void appendUTCTime(std::int64_t seconds)
    {
        // Days are shifted to count from 0000-03-01, and eras are 400-year blocks of 146097 days.
        // For seconds 0: days = 719468, era = 4, dayOfEra = 135080, yearOfEra = 369, dayOfYear =
        // 306, monthIndex = 10, day = 1, month = 1, and year = 369 + 1600 + 1 = 1970.
        std::int64_t days = seconds / 86400;
        std::int64_t rest = seconds % 86400;
        days += 719468;
        std::int64_t era = days / 146097;
        std::int64_t dayOfEra = days - era * 146097;
        std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
        std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
        // Month index 0 is March, so indices 10 and 11 are January and February of the following
        // calendar year, hence the +1 on the year.
        std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
        std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        appendNumber(static_cast<std::uint64_t>(year), 10, 4);
        append("-");
        appendNumber(static_cast<std::uint64_t>(month), 10, 2);
        append("-");
        appendNumber(static_cast<std::uint64_t>(day), 10, 2);
        append("T");
        appendNumber(static_cast<std::uint64_t>(rest / 3600), 10, 2);
        append(":");
        appendNumber(static_cast<std::uint64_t>(rest / 60 % 60), 10, 2);
        append(":");
        appendNumber(static_cast<std::uint64_t>(rest % 60), 10, 2);
        append("Z");
    }
    // The text with a terminating zero (cut when full).
    const char* c_str()
    {
        // When the buffer is full, the terminator replaces the last character; length() reports
        // the same cut size.
        m_data[std::min(m_length, m_data.size() - 1)] = '\0';
        return m_data.data();
    }
    std::size_t length() const { return std::min(m_length, m_data.size() - 1); }

private:
    // Larger than g_folder, so the longest stored folder plus the "/crash-<seconds>-<pid>.txt"
    // name still fits.
    std::array<char, 4608> m_data {};
    std::size_t m_length = 0;
};

// Retries writes interrupted by a signal and continues after short writes; any other failure or a
// zero-byte write just ends the output, since the handler has nothing else it can do.
void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

const char* signalName(int number)
{
    for (const auto& fatal : kFatalSignals) {
        if (fatal.number == number)
            return fatal.name;
    }
    return "unknown signal";
}

// errno is saved because clock_gettime, open and write may change it; it is restored just before
// the re-raise.
void handleFatalSignal(int number, siginfo_t* info, void*)
{
    int savedErrno = errno;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);

    SignalSafeText path;
    path.append(g_folder.data());
    path.append("/crash-");
    path.appendNumber(static_cast<std::uint64_t>(now.tv_sec));
    path.append("-");
    path.appendNumber(static_cast<std::uint64_t>(getpid()));
    path.append(".txt");
    // Two crashes of the same process within the same second share a name, and O_TRUNC makes the
    // later report replace the earlier one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        SignalSafeText report;
        report.append("Crash report\nSignal: ");
        report.appendNumber(static_cast<std::uint64_t>(number));
        report.append(" (");
        report.append(signalName(number));
        report.append(")\n");
        // The fault address is printed only for the signals whose si_addr names the faulting
        // location, so SIGABRT has none.
        if (info && (number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL)) {
            report.append("Fault address: 0x");
            report.appendNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
            report.append("\n");
        }
        report.append("Time: ");
        report.appendUTCTime(now.tv_sec);
        report.append("\nApp ID: ");
        report.append(g_appID.data());
        report.append("\nProcess: ");
        report.appendNumber(static_cast<std::uint64_t>(getpid()));
        report.append("\nBacktrace:\n");
        // The header goes out before the backtrace because backtrace_symbols_fd writes straight to
        // the descriptor.
        writeAll(fd, report.c_str(), report.length());
        std::array<void*, 64> frames {};
        // At most 64 frames are recorded; deeper stacks are cut.
        int count = backtrace(frames.data(), static_cast<int>(frames.size()));
        backtrace_symbols_fd(frames.data(), count, fd);
        ::close(fd);
    }

    // The default action, as though no handler had been installed.
    struct sigaction defaultAction { };
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    // The handler was installed without SA_NODEFER, so the raised signal stays blocked until the
    // handler returns and is then delivered under the default action, ending the process as if no
    // handler existed.
    sigaction(number, &defaultAction, nullptr);
    errno = savedErrno;
    raise(number);
}

sigset_t fatalSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const auto& fatal : kFatalSignals)
        sigaddset(&set, fatal.number);
    return set;
}

// An alternate stack for the calling thread, so that a stack overflow can still be reported;
// left alone when the thread has one.
void installAlternateStack()
{
    // An enabled alternate stack that the thread already has is kept; if the query fails, the
    // static stack is installed anyway.
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    stack_t stack {};
    stack.ss_sp = g_alternateStack.data();
    stack.ss_size = g_alternateStack.size();
    sigaltstack(&stack, nullptr);
}

}

// If the folder cannot be created, the error is returned before any buffer or handler is touched.
std::optional<ns::Error> CrashReporter::enableWithAppID(std::string_view appID)
{
    auto folder = reportsFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return ns::Error::make(std::string(ns::kCocoaErrorDomain), ns::NSFileWriteUnknownError,
            fmt::format("Cannot create the crash reports folder {}: {}", folder.string(), ec.message()));
    }

    // Loads the unwinder now: its first use may allocate, which the handler must not do.
    std::array<void*, 4> frames {};
    backtrace(frames.data(), static_cast<int>(frames.size()));

    sigset_t fatal = fatalSignalSet();
    sigset_t previous;
    // Blocking the fatal signals on this thread keeps a fault here from running the handler on a
    // half-written path or identifier.
    pthread_sigmask(SIG_BLOCK, &fatal, &previous);
    store(g_folder, folder.string());
    store(g_appID, appID);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    if (!g_enabled.exchange(true)) {
        installAlternateStack();
        for (const auto& signal : kFatalSignals) {
            struct sigaction action { };
            action.sa_sigaction = handleFatalSignal;
            // SA_SIGINFO supplies the siginfo the handler uses for the fault address. SA_ONSTACK
            // runs the handler on the alternate stack of threads that have one.
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(signal.number, &action, nullptr);
        }
    }
    return std::nullopt;
}

bool CrashReporter::isEnabled()
{
    return g_enabled.load();
}

std::filesystem::path CrashReporter::reportsFolder()
{
    return ns::DeviceRoot::dataFolder() / "crash-reports";
}

std::vector<std::filesystem::path> CrashReporter::reports()
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // The error_code overload turns a missing or unreadable folder into an empty list rather than
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(reportsFolder(), ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            found.push_back(entry.path());
    }
    // Paths are sorted as text; because names begin with crash-<seconds>, this follows time order
    // while the seconds keep the same number of digits.
    std::sort(found.begin(), found.end());
    return found;
}

}
