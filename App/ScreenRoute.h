#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// A way from one screen to another that is built on top of it. The screen that opens another
// cannot name it when the other one depends on it (the recorder and the browser open the
// editor, which the launch screen also opens); so the screen to be opened registers a factory
// here once at start-up, and the opener asks for a new screen when the user wants one. Until a
// factory is registered the opener gets none and the way leads nowhere.
//
// `Tag` tells the routes apart; `Args` are what the opener hands to the new screen.
// Main thread only.
template<typename Tag, typename... Args>
class ScreenRoute {
public:
    using Factory = std::function<std::shared_ptr<ui::ViewController>(Args...)>;

    // Registers the factory; an empty one unregisters.
    static void setFactory(Factory factory) { slot() = std::move(factory); }

    // A new screen; none while no factory is registered.
    static std::shared_ptr<ui::ViewController> make(Args... args)
    {
        const auto& factory = slot();
        return factory ? factory(args...) : nullptr;
    }

private:
    static Factory& slot()
    {
        static Factory factory;
        return factory;
    }
};
