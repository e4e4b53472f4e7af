#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/Forward.h"

namespace ui {

// Classes found by name: the view classes that interface files name (the platform's own
// are registered from the start: "View", "Label", "Button", ...) and the application delegate
// classes that ApplicationMain names. The application registers its own before it needs them.
class ClassRegistry {
public:
    using ViewFactory = std::function<std::shared_ptr<View>(const Coder&)>;
    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

    static ClassRegistry& shared();

    // A later registration of a name replaces the earlier one.
    void registerViewClass(std::string name, ViewFactory factory);
    template<typename T>
    void registerViewClass(std::string name)
    {
        registerViewClass(std::move(name), [](const Coder& coder) -> std::shared_ptr<View> { return T::initWithCoder(coder); });
    }
    // Empty when no class has the name.
    ViewFactory viewClassNamed(std::string_view name) const;
    std::vector<std::string> viewClassNames() const;

    void registerApplicationDelegateClass(std::string name, DelegateFactory factory);
    DelegateFactory applicationDelegateClassNamed(std::string_view name) const;

private:
    ClassRegistry();

    mutable std::mutex m_lock;
    std::map<std::string, ViewFactory, std::less<>> m_viewClasses; // guarded by m_lock
    std::map<std::string, DelegateFactory, std::less<>> m_delegateClasses; // guarded by m_lock
};

// Shorthands for the shared registry.
template<typename T>
void registerViewClass(std::string name)
{
    ClassRegistry::shared().registerViewClass<T>(std::move(name));
}
void registerApplicationDelegateClass(std::string name, ClassRegistry::DelegateFactory factory);

}
