/*
 * Registers, in one pass before the application loop starts, the progress spanrail view class, the
 * recorder and tone library routes, and the application delegate's factory under its class name.
 */
#include "App/ApplicationClasses.h"

#include "App/CHMAppDelegate.h"
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Recorder/CHMRecorderViewController.h"
#include "ToneLibrary/CHMToneManagerTableViewController.h"
#include "platform/uikit/ClassRegistry.h"

namespace ApplicationClasses {

void registerAll()
{
    SpanrailWithProgress::registerClass();
    CHMRecorderViewController::registerRecorderRoute();
    CHMToneManagerTableViewController::registerToneLibraryRoute();
    // The factory makes a new delegate through CHMAppDelegate::init each time the platform asks
    // for the class by this name.
    ui::registerApplicationDelegateClass(kApplicationDelegateClassName, [] { return CHMAppDelegate::init(); });
}

}
