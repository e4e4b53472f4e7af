#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/Forward.h"

namespace ui {

// What the application tells its delegate about its life; every method is optional. The
// application keeps its delegate (strongly) for the life of the process.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<Application>& application,
        const ns::Dictionary& launchOptions)
    {
        return true;
    }
    virtual void applicationWillResignActive(const std::shared_ptr<Application>& application) { }
    virtual void applicationDidEnterBackground(const std::shared_ptr<Application>& application) { }
    virtual void applicationWillEnterForeground(const std::shared_ptr<Application>& application) { }
    virtual void applicationDidBecomeActive(const std::shared_ptr<Application>& application) { }
    virtual void applicationWillTerminate(const std::shared_ptr<Application>& application) { }
    virtual void applicationDidReceiveMemoryWarning(const std::shared_ptr<Application>& application) { }

    // The delegate's window, when it keeps one.
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

}
