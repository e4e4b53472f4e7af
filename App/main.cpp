#include <optional>

#include "App/ApplicationClasses.h"
#include "platform/services/ServiceSettings.h"
#include "platform/uikit/Application.h"

// The process's entry: the built-in settings and the application's classes are registered,
// then the platform's application loop takes over with CHMAppDelegate as the delegate (named
// as text, as the class registry knows it). It returns only when the application terminates.
//
// Headless, this runs the main run loop with the window drawn off screen; the desktop front
// end takes the same steps and puts the window on the display.
int main(int argc, char** argv)
{
    services::registerDefaultSettings();
    ApplicationClasses::registerAll();
    return ui::ApplicationMain(argc, argv, std::nullopt, ApplicationClasses::kApplicationDelegateClassName);
}
