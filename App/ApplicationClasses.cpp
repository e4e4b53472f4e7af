#include "App/ApplicationClasses.h"

#include "App/CHMAppDelegate.h"
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"
#include "Recorder/CHMRecorderViewController.h"
#include "platform/uikit/ClassRegistry.h"

namespace ApplicationClasses {

void registerAll()
{
    SpanrailWithProgress::registerClass();
    CHMRecorderViewController::registerRecorderRoute();
    ui::registerApplicationDelegateClass(kApplicationDelegateClassName, [] { return CHMAppDelegate::init(); });
}

}
