#pragma once

#include <string_view>

namespace desktop {

// The desktop application's entry, from main() after the application's classes are registered.
// Reads the command line (LaunchOptions), opens the display, creates the device folders under the
// device root, chooses the audio devices, then runs the application with the delegate of the
// registered class `delegateClassName`, its key window shown in a GTK window. Closing that window,
// or SIGINT or SIGTERM, terminates the application (the delegate hears it).
//
// Returns the process's exit status: 0 after a normal end (or --help); 1 when there is no
// display, the device folders can't be made or launching fails; 2 for a bad command line. Each
// failure is said in one line on standard error.
int runApplication(int argc, char** argv, std::string_view delegateClassName);

}
