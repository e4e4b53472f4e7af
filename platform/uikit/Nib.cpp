#include "platform/uikit/Nib.h"

#include <charconv>
#include <functional>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/Coder.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/View.h"

namespace ui {

namespace {

// The keys of an object that describe its place in the file rather than its properties.
bool isStructuralKey(const std::string& key)
{
    static const std::vector<std::string_view> keys = { "class", "id", "outlet", "outlets", "actions", "delegate", "dataSource", "subviews" };
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::optional<ControlEvents> controlEventsNamed(std::string_view name)
{
    static const std::vector<std::pair<std::string_view, ControlEvents>> events = {
        { "touchDown", ControlEventTouchDown },
        { "touchDownRepeat", ControlEventTouchDownRepeat },
        { "touchDragInside", ControlEventTouchDragInside },
        { "touchDragOutside", ControlEventTouchDragOutside },
        { "touchDragEnter", ControlEventTouchDragEnter },
        { "touchDragExit", ControlEventTouchDragExit },
        { "touchUpInside", ControlEventTouchUpInside },
        { "touchUpOutside", ControlEventTouchUpOutside },
        { "touchCancel", ControlEventTouchCancel },
        { "valueChanged", ControlEventValueChanged },
        { "editingDidBegin", ControlEventEditingDidBegin },
        { "editingChanged", ControlEventEditingChanged },
        { "editingDidEnd", ControlEventEditingDidEnd },
        { "editingDidEndOnExit", ControlEventEditingDidEndOnExit },
        { "allTouchEvents", ControlEventAllTouchEvents },
        { "allEditingEvents", ControlEventAllEditingEvents },
        { "allEvents", ControlEventAllEvents },
    };
    for (auto& [eventName, value] : events) {
        if (eventName == name)
            return value;
    }
    ControlEvents value = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error == std::errc() && end == name.data() + name.size() && value != 0)
        return value;
    return std::nullopt;
}

std::vector<std::string> names(const ns::Value& value)
{
    std::vector<std::string> result;
    if (auto* single = value.asString())
        result.push_back(*single);
    else if (auto* list = value.asArray()) {
        for (auto& entry : *list) {
            if (auto* text = entry.asString())
                result.push_back(*text);
        }
    }
    return result;
}

struct MadeObject {
    std::shared_ptr<View> view;
    const ns::Dictionary* description;
    std::string place;
};

}

Nib::Nib(ns::Dictionary description, std::string name)
    : m_description(std::move(description))
    , m_name(std::move(name))
{
}

std::filesystem::path Nib::pathForNibName(std::string_view name, std::optional<std::filesystem::path> bundleFolder)
{
    std::filesystem::path folder = bundleFolder ? *bundleFolder : ns::Bundle::mainBundle().resourcePath();
    return folder / "Interface" / (std::string(name) + ".json");
}

std::shared_ptr<Nib> Nib::nibWithNibName(std::string_view name, std::optional<std::filesystem::path> bundleFolder)
{
    auto path = pathForNibName(name, std::move(bundleFolder));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    return nibWithContentsOfFile(path);
}

std::shared_ptr<Nib> Nib::nibWithContentsOfFile(const std::filesystem::path& hostPath)
{
    auto data = ns::Data::dataWithContentsOfFile(hostPath);
    if (!data) {
        ns::logf("Could not read the interface file {}", hostPath.string());
        return nullptr;
    }
    return nibWithJSON(data->text(), hostPath.filename().string());
}

std::shared_ptr<Nib> Nib::nibWithJSON(std::string_view text, std::string name)
{
    auto result = ns::JSONSerialization::JSONObjectWithData(text);
    if (auto* error = std::get_if<ns::Error>(&result)) {
        ns::logf("The interface file {} is not valid JSON: {}", name, error->localizedDescription());
        return nullptr;
    }
    auto& value = std::get<ns::Value>(result);
    auto* description = value.asDictionary();
    if (!description || (value["view"].isNull() && value["objects"].isNull())) {
        ns::logf("The interface file {} describes no view (it needs \"view\" or \"objects\")", name);
        return nullptr;
    }
    return std::shared_ptr<Nib>(new Nib(*description, std::move(name)));
}

Nib::Contents Nib::instantiateWithOwner(const std::shared_ptr<Responder>& owner) const
{
    assertMainThread();
    Contents contents;
    std::vector<MadeObject> made;
    auto& registry = ClassRegistry::shared();

    // Subviews first, so that a view's decoding initialiser finds them.
    std::function<std::shared_ptr<View>(const ns::Value&, const std::string&)> build = [&](const ns::Value& value, const std::string& place) -> std::shared_ptr<View> {
        auto* description = value.asDictionary();
        if (!description) {
            ns::logf("Interface file {}: {} is not an object", m_name, place);
            return nullptr;
        }
        std::string className = value["class"].asString() ? *value["class"].asString() : "View";
        std::string id = value["id"].asString() ? *value["id"].asString() : "";
        std::string here = id.empty() ? place : fmt::format("{} \"{}\"", place, id);
        std::vector<std::shared_ptr<View>> subviews;
        if (auto* list = value["subviews"].asArray()) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                if (auto subview = build((*list)[i], fmt::format("{}.subviews[{}]", here, i)))
                    subviews.push_back(std::move(subview));
            }
        }
        auto factory = registry.viewClassNamed(className);
        if (!factory) {
            ns::logf("Interface file {}: unknown class \"{}\" for {}; a plain view stands in", m_name, className, here);
            factory = registry.viewClassNamed("View");
        }
        ns::Dictionary properties;
        for (auto& [key, property] : *description) {
            if (!isStructuralKey(key))
                properties.emplace(key, property);
        }
        auto view = factory(Coder(std::move(properties), std::move(subviews), fmt::format("{}: {}", m_name, here)));
        if (!id.empty()) {
            if (contents.objectsById.count(id))
                ns::logf("Interface file {}: the id \"{}\" is used twice", m_name, id);
            contents.objectsById[id] = view;
        }
        made.push_back({ view, description, here });
        return view;
    };

    const ns::Value root(m_description);
    if (!root["view"].isNull()) {
        contents.view = build(root["view"], "view");
        if (contents.view)
            contents.topLevelObjects.push_back(contents.view);
    }
    if (auto* objects = root["objects"].asArray()) {
        for (std::size_t i = 0; i < objects->size(); ++i) {
            if (auto object = build((*objects)[i], fmt::format("objects[{}]", i)))
                contents.topLevelObjects.push_back(std::move(object));
        }
    }

    auto resolve = [&](const std::string& id, const std::string& place) -> std::shared_ptr<ns::Object> {
        if (id == "owner" && owner)
            return owner;
        auto it = contents.objectsById.find(id);
        if (it == contents.objectsById.end()) {
            ns::logf("Interface file {}: {} refers to \"{}\", which is not in the file", m_name, place, id);
            return nullptr;
        }
        return it->second;
    };

    // The views' own outlets, now that every object of the file exists.
    for (auto& object : made) {
        const ns::Value description(*object.description);
        auto* outlets = description["outlets"].asDictionary();
        if (!outlets)
            continue;
        NibBindings bindings;
        object.view->declareBindings(bindings);
        for (auto& [name, target] : *outlets) {
            auto* id = target.asString();
            auto connected = id ? resolve(*id, object.place) : nullptr;
            auto* setter = bindings.outletNamed(name);
            if (!setter)
                ns::logf("Interface file {}: {} has no outlet \"{}\"", m_name, object.place, name);
            else if (connected && !(*setter)(*object.view, connected))
                ns::logf("Interface file {}: the outlet \"{}\" of {} can't hold \"{}\"", m_name, name, object.place, id ? *id : "");
        }
    }

    // The owner's outlets and actions, and the delegates.
    NibBindings ownerBindings;
    if (owner)
        owner->declareBindings(ownerBindings);
    for (auto& object : made) {
        const ns::Value description(*object.description);
        if (auto* outlet = description["outlet"].asString()) {
            auto* setter = ownerBindings.outletNamed(*outlet);
            if (!owner || !setter)
                ns::logf("Interface file {}: the owner has no outlet \"{}\" (for {})", m_name, *outlet, object.place);
            else if (!(*setter)(*owner, object.view))
                ns::logf("Interface file {}: the owner's outlet \"{}\" can't hold {}", m_name, *outlet, object.place);
        }
        if (auto* actions = description["actions"].asDictionary()) {
            auto control = std::dynamic_pointer_cast<Control>(object.view);
            for (auto& [eventName, actionNames] : *actions) {
                auto events = controlEventsNamed(eventName);
                if (!control || !events) {
                    ns::logf("Interface file {}: {} can't send \"{}\"", m_name, object.place, eventName);
                    continue;
                }
                for (auto& actionName : names(actionNames)) {
                    auto* maker = ownerBindings.actionNamed(actionName);
                    auto action = maker && owner ? (*maker)(owner) : std::nullopt;
                    if (!action)
                        ns::logf("Interface file {}: the owner has no action \"{}\" (for {})", m_name, actionName, object.place);
                    else
                        control->addTargetAction(std::move(*action), *events);
                }
            }
        }
        for (const char* link : { "delegate", "dataSource" }) {
            auto* id = description[link].asString();
            if (!id)
                continue;
            auto target = resolve(*id, object.place);
            if (target && !object.view->connectNibDelegate(link, target))
                ns::logf("Interface file {}: \"{}\" can't be the {} of {}", m_name, *id, link, object.place);
        }
    }

    for (auto& object : made)
        object.view->awakeFromNib();
    return contents;
}

}
