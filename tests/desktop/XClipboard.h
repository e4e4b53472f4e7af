#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct _XDisplay;

// Another program's clipboard on an X display, for the desktop tests: a client of its own, on a
// thread of its own (so that it answers while the test's thread runs the window under test), that
// can own the CLIPBOARD selection with a text, as an editor does after Copy, and can ask the
// selection's owner for its text, as an editor does on Paste.
class XClipboard {
public:
    explicit XClipboard(const std::string& display);
    ~XClipboard();
    XClipboard(const XClipboard&) = delete;
    XClipboard& operator=(const XClipboard&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // Takes the selection with this text and answers for it until another client takes it.
    void offer(std::string text);
    // Whether it has taken the selection since the last offer (and still holds it).
    bool owns() const { return m_owns; }

    // Asks the owner of the selection for its text; `received` has it once the owner answered.
    void requestText();
    std::optional<std::string> received() const;

private:
    void run();
    void handleCommands();
    void answer(const void* request);
    void receive(const void* notification);

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_owns { false };

    mutable std::mutex m_lock;
    std::optional<std::string> m_offer; // guarded by m_lock: a text to take the selection with
    bool m_request = false; // guarded by m_lock: a request for the owner's text
    std::optional<std::string> m_received; // guarded by m_lock
    std::string m_text; // owned by the thread: what it answers with
};
