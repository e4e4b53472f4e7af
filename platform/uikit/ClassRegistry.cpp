/*
 * Keeps two name-to-factory maps behind one mutex in a single process-wide instance: one map
 * builds views from a Coder, the other builds application delegates. The constructor fills the
 * view map with the platform classes; later registrations add or replace entries, and lookups
 * return a copy of the factory.
 */
#include "platform/uikit/ClassRegistry.h"

#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/View.h"

namespace ui {

ClassRegistry& ClassRegistry::shared()
{
    // A function-local static is created once, on the first call, with thread-safe initialisation;
    // because the constructor is private, this is the only instance.
    static ClassRegistry registry;
    return registry;
}

ClassRegistry::ClassRegistry()
{
    // The platform's own classes, by their names and by the platform's.
    auto both = [this](const std::string& name, ViewFactory factory) {
        // Each class is entered under two names, such as "Label" and "UILabel"; the factory is
        // copied for the first name before it is moved into the second.
        m_viewClasses[name] = factory;
        m_viewClasses["UI" + name] = std::move(factory);
    };
    // These run inside shared()'s static initialisation, before any other caller can reach the
    // maps, so no lock is taken.
    both("View", [](const Coder& coder) -> std::shared_ptr<View> { return View::initWithCoder(coder); });
    both("Control", [](const Coder& coder) -> std::shared_ptr<View> { return Control::initWithCoder(coder); });
    both("Label", [](const Coder& coder) -> std::shared_ptr<View> { return Label::initWithCoder(coder); });
    both("Button", [](const Coder& coder) -> std::shared_ptr<View> { return Button::initWithCoder(coder); });
    both("ImageView", [](const Coder& coder) -> std::shared_ptr<View> { return ImageView::initWithCoder(coder); });
    both("ScrollView", [](const Coder& coder) -> std::shared_ptr<View> { return ScrollView::initWithCoder(coder); });
    both("TextField", [](const Coder& coder) -> std::shared_ptr<View> { return TextField::initWithCoder(coder); });
    both("ActivityIndicatorView", [](const Coder& coder) -> std::shared_ptr<View> { return ActivityIndicatorView::initWithCoder(coder); });
    both("NavigationBar", [](const Coder& coder) -> std::shared_ptr<View> { return NavigationBar::initWithCoder(coder); });
    both("Toolbar", [](const Coder& coder) -> std::shared_ptr<View> { return Toolbar::initWithCoder(coder); });
}

void ClassRegistry::registerViewClass(std::string name, ViewFactory factory)
{
    std::lock_guard guard(m_lock);
    // Assignment is used instead of insert, so registering a name again installs the new factory,
    // even for one of the platform's own names.
    m_viewClasses[std::move(name)] = std::move(factory);
}

ClassRegistry::ViewFactory ClassRegistry::viewClassNamed(std::string_view name) const
{
    std::lock_guard guard(m_lock);
    auto it = m_viewClasses.find(name);
    // The std::less<> comparator lets the map find a string_view key without building a string.
    // The factory is returned by copy so the caller runs it after the lock is released; an empty
    // function means no class has that name.
    return it == m_viewClasses.end() ? ViewFactory {} : it->second;
}

std::vector<std::string> ClassRegistry::viewClassNames() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::string> names;
    // Names come out in the map's ascending order, and each platform class appears under both of
    // its names.
    for (auto& [name, factory] : m_viewClasses)
        names.push_back(name);
    return names;
}

void ClassRegistry::registerApplicationDelegateClass(std::string name, DelegateFactory factory)
{
    std::lock_guard guard(m_lock);
    m_delegateClasses[std::move(name)] = std::move(factory);
}

ClassRegistry::DelegateFactory ClassRegistry::applicationDelegateClassNamed(std::string_view name) const
{
    std::lock_guard guard(m_lock);
    auto it = m_delegateClasses.find(name);
    return it == m_delegateClasses.end() ? DelegateFactory {} : it->second;
}

void registerApplicationDelegateClass(std::string name, ClassRegistry::DelegateFactory factory)
{
    // Forwards to the shared registry, so a same-named registration replaces the earlier one.
    ClassRegistry::shared().registerApplicationDelegateClass(std::move(name), std::move(factory));
}

}
