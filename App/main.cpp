#include "App/ApplicationClasses.h"
#include "BrowserVC/CVWebViewController.h"
#include "desktop/DesktopMain.h"
#include "platform/services/ServiceSettings.h"

// The process's entry: the built-in settings and the application's classes are registered (the
// in-app browser apart: it is a library of its own, so that only the programs that show web pages
// load the web engine), then the desktop front end opens the display and runs the platform's
// application loop with CHMAppDelegate as the delegate (named as text, as the class registry knows
// it), its window on the screen. It returns only when the application terminates.
int main(int argc, char** argv)
{
    services::registerDefaultSettings();
    ApplicationClasses::registerAll();
    CVWebViewController::registerBrowserRoute();
    return desktop::runApplication(argc, argv, ApplicationClasses::kApplicationDelegateClassName);
}
