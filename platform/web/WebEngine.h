#pragma once

#include <string>

// GTK's and WebKit's types, kept out of the headers that include this one.
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace web {

// The process's share of the web engine (WebKitGTK): GTK itself, the network session of every web
// view, and a hidden window where the engine's widgets wait while no window on the screen shows
// them (and where they stay under test: the engine loads and runs scripts there, unseen).
// Main thread only.
class WebEngine {
public:
    // Whether web views get an engine. GTK is initialised here on first use when the program has not
    // done so, which needs a display; when there is none this says so once in the log, and web
    // views load nothing.
    static bool isAvailable();

    // Cookies, cache and credentials are kept in memory for the run: nothing of the web is written
    // outside the device's file system.
    static WebKitNetworkSession* networkSession();

    // Moves an engine widget into the hidden window (from wherever it is).
    static void park(GtkWidget* widget);
    static bool isParked(GtkWidget* widget);

    // The agent text the engine sends when nothing else is asked for. Needs isAvailable().
    static const std::string& platformUserAgent();
};

}
