/*
 * Loads an interface file written as JSON, with a top-level "view" and/or an "objects" array of
 * view descriptions, and turns it into views for an owner. Nib only checks and keeps the parsed
 * dictionary; instantiateWithOwner runs an Instantiation through four steps in a fixed order:
 * build the views bottom-up, connect outlets between views, connect the owner's outlets, actions
 * and delegates, then awakeFromNib. Ids map to made views, and "owner" names the owner. A name
 * that does not resolve is logged and skipped rather than failing the whole load.
 */
#include "platform/uikit/Nib.h"

#include <charconv>
#include <string_view>
#include <utility>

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
    // These keys never reach a view's decoder. Example: {"class": "Label", "id": "t", "text":
    // "Hi"} passes only "text" to the Coder.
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
    // A name not in the table may be a decimal mask. Example: "4096" is accepted, while "12abc"
    // (parsing stops at 'a'), "0" and an empty name give nullopt.
    ControlEvents value = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error == std::errc() && end == name.data() + name.size() && value != 0)
        return value;
    return std::nullopt;
}

std::vector<std::string> names(const ns::Value& value)
{
    // A single string gives one name and an array gives its string entries; other array entries
    // and any other kind of value are dropped.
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

// One view made from the file; description points into the Instantiation's copy of the file and
// place is the path used in log messages.
struct MadeObject {
    std::shared_ptr<View> view;
    const ns::Dictionary* description;
    std::string place;
};

// One instantiation of a file for an owner, in its four steps. Every name that does not
// resolve is logged with the file's name and the object's place in it, and skipped.
class Instantiation {
public:
    Instantiation(const ns::Dictionary& file, std::string_view fileName, std::shared_ptr<Responder> owner)
        : m_file(file)
        , m_fileName(fileName)
        , m_owner(std::move(owner))
    {
    }
    // Copying is refused because the made objects point into m_file; a copy's pointers would still
    // refer to the original.
    Instantiation(const Instantiation&) = delete;
    Instantiation& operator=(const Instantiation&) = delete;

    // Every view of the file, each by its class's decoding initialiser.
    void buildViews();
    // The views' own outlets, now that every object of the file exists.
    void connectViewOutlets();
    // The owner's outlets and actions, and the delegates.
    void connectOwner();
    // awakeFromNib for every view, once everything is connected.
    void wakeViews();

    // Moves the results out, so it belongs after the four steps and is meant to be called once.
    Nib::Contents takeContents() { return std::move(m_contents); }

private:
    std::shared_ptr<View> buildView(const ns::Value& value, const std::string& place);
    std::shared_ptr<ns::Object> resolve(const std::string& id, const std::string& place) const;
    void connectOwnerOutlet(const MadeObject& object, const ns::Value& description, const NibBindings& ownerBindings);
    void connectActions(const MadeObject& object, const ns::Value& description, const NibBindings& ownerBindings);
    void connectDelegates(const MadeObject& object, const ns::Value& description);

    const ns::Value m_file; // the made objects point into it
    std::string_view m_fileName;
    std::shared_ptr<Responder> m_owner;
    Nib::Contents m_contents;
    std::vector<MadeObject> m_made; // in the order they were made, subviews before their views
};

void Instantiation::buildViews()
{
    // The top-level view goes first in topLevelObjects, then each entry of "objects" that builds.
    if (!m_file["view"].isNull()) {
        m_contents.view = buildView(m_file["view"], "view");
        if (m_contents.view)
            m_contents.topLevelObjects.push_back(m_contents.view);
    }
    if (auto* objects = m_file["objects"].asArray()) {
        for (std::size_t i = 0; i < objects->size(); ++i) {
            if (auto object = buildView((*objects)[i], fmt::format("objects[{}]", i)))
                m_contents.topLevelObjects.push_back(std::move(object));
        }
    }
}

// Subviews first, so that a view's decoding initialiser finds them.
std::shared_ptr<View> Instantiation::buildView(const ns::Value& value, const std::string& place)
{
    // A non-object entry yields null, and the caller simply leaves it out of its list.
    auto* description = value.asDictionary();
    if (!description) {
        ns::logf("Interface file {}: {} is not an object", m_fileName, place);
        return nullptr;
    }
    std::string className = value["class"].asString() ? *value["class"].asString() : "View";
    // A view without an id can't be the target of an outlet or delegate link.
    std::string id = value["id"].asString() ? *value["id"].asString() : "";
    // Example: place "view.subviews[0]" with id "ok" becomes view.subviews[0] "ok", and its second
    // subview's place becomes view.subviews[0] "ok".subviews[1].
    std::string here = id.empty() ? place : fmt::format("{} \"{}\"", place, id);
    std::vector<std::shared_ptr<View>> subviews;
    if (auto* list = value["subviews"].asArray()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (auto subview = buildView((*list)[i], fmt::format("{}.subviews[{}]", here, i)))
                subviews.push_back(std::move(subview));
        }
    }
    auto& registry = ClassRegistry::shared();
    auto factory = registry.viewClassNamed(className);
    // An unknown class is logged and a plain View is made in its place, so the file still loads.
    if (!factory) {
        ns::logf("Interface file {}: unknown class \"{}\" for {}; a plain view stands in", m_fileName, className, here);
        factory = registry.viewClassNamed("View");
    }
    ns::Dictionary properties;
    for (auto& [key, property] : *description) {
        if (!isStructuralKey(key))
            properties.emplace(key, property);
    }
    // The coder receives the view's non-structural properties, its already built subviews and a
    // label naming the file and place.
    auto view = factory(Coder(std::move(properties), std::move(subviews), fmt::format("{}: {}", m_fileName, here)));
    if (!id.empty()) {
        // A repeated id is logged and the later view takes the id, since the map entry is
        // overwritten.
        if (m_contents.objectsById.count(id))
            ns::logf("Interface file {}: the id \"{}\" is used twice", m_fileName, id);
        m_contents.objectsById[id] = view;
    }
    // The view is recorded after its subviews, so m_made lists children before parents.
    m_made.push_back({ view, description, here });
    return view;
}

std::shared_ptr<ns::Object> Instantiation::resolve(const std::string& id, const std::string& place) const
{
    // "owner" resolves to the owner only when there is one; without an owner it is looked up as an
    // ordinary id.
    if (id == "owner" && m_owner)
        return m_owner;
    auto it = m_contents.objectsById.find(id);
    if (it == m_contents.objectsById.end()) {
        ns::logf("Interface file {}: {} refers to \"{}\", which is not in the file", m_fileName, place, id);
        return nullptr;
    }
    return it->second;
}

void Instantiation::connectViewOutlets()
{
    for (auto& object : m_made) {
        const ns::Value description(*object.description);
        auto* outlets = description["outlets"].asDictionary();
        if (!outlets)
            continue;
        NibBindings bindings;
        // Each view declares its outlets into a fresh table that is used for that view alone.
        object.view->declareBindings(bindings);
        for (auto& [name, target] : *outlets) {
            auto* id = target.asString();
            // A non-string target leaves connected null, so the setter is not called for that
            // outlet.
            auto connected = id ? resolve(*id, object.place) : nullptr;
            auto* setter = bindings.outletNamed(name);
            if (!setter)
                ns::logf("Interface file {}: {} has no outlet \"{}\"", m_fileName, object.place, name);
            else if (connected && !(*setter)(*object.view, connected))
                ns::logf("Interface file {}: the outlet \"{}\" of {} can't hold \"{}\"", m_fileName, name, object.place, id ? *id : "");
        }
    }
}

void Instantiation::connectOwner()
{
    // The owner's bindings are declared once and shared by all objects; with no owner the table
    // stays empty and every owner outlet and action is logged.
    NibBindings ownerBindings;
    if (m_owner)
        m_owner->declareBindings(ownerBindings);
    for (auto& object : m_made) {
        const ns::Value description(*object.description);
        connectOwnerOutlet(object, description, ownerBindings);
        connectActions(object, description, ownerBindings);
        connectDelegates(object, description);
    }
}

void Instantiation::connectOwnerOutlet(const MadeObject& object, const ns::Value& description, const NibBindings& ownerBindings)
{
    auto* outlet = description["outlet"].asString();
    if (!outlet)
        return;
    auto* setter = ownerBindings.outletNamed(*outlet);
    if (!m_owner || !setter)
        ns::logf("Interface file {}: the owner has no outlet \"{}\" (for {})", m_fileName, *outlet, object.place);
    else if (!(*setter)(*m_owner, object.view))
        ns::logf("Interface file {}: the owner's outlet \"{}\" can't hold {}", m_fileName, *outlet, object.place);
}

void Instantiation::connectActions(const MadeObject& object, const ns::Value& description, const NibBindings& ownerBindings)
{
    auto* actions = description["actions"].asDictionary();
    if (!actions)
        return;
    // Actions need a Control; any other view logs each event it lists.
    auto control = std::dynamic_pointer_cast<Control>(object.view);
    for (auto& [eventName, actionNames] : *actions) {
        auto events = controlEventsNamed(eventName);
        if (!control || !events) {
            ns::logf("Interface file {}: {} can't send \"{}\"", m_fileName, object.place, eventName);
            continue;
        }
        // One event can name several actions, each added as its own target-action. Example:
        // {"touchUpInside": ["save", "close"]} adds two.
        for (auto& actionName : names(actionNames)) {
            auto* maker = ownerBindings.actionNamed(actionName);
            // The maker builds an action bound to the owner; with no maker or no owner the result
            // is nullopt and is logged.
            auto action = maker && m_owner ? (*maker)(m_owner) : std::nullopt;
            if (!action)
                ns::logf("Interface file {}: the owner has no action \"{}\" (for {})", m_fileName, actionName, object.place);
            else
                control->addTargetAction(std::move(*action), *events);
        }
    }
}

void Instantiation::connectDelegates(const MadeObject& object, const ns::Value& description)
{
    for (const char* link : { "delegate", "dataSource" }) {
        auto* id = description[link].asString();
        if (!id)
            continue;
        auto target = resolve(*id, object.place);
        // A target that does not resolve was already logged by resolve; a false return means the
        // view refuses that link or that target.
        if (target && !object.view->connectNibDelegate(link, target))
            ns::logf("Interface file {}: \"{}\" can't be the {} of {}", m_fileName, *id, link, object.place);
    }
}

void Instantiation::wakeViews()
{
    // Every view wakes after all connections are made, in made order, so subviews wake before
    // their parents.
    for (auto& object : m_made)
        object.view->awakeFromNib();
}

}

Nib::Nib(ns::Dictionary description, std::string name)
    : m_description(std::move(description))
    , m_name(std::move(name))
{
}

std::filesystem::path Nib::pathForNibName(std::string_view name, std::optional<std::filesystem::path> bundleFolder)
{
    std::filesystem::path folder = bundleFolder ? *bundleFolder : ns::Bundle::mainBundle().resourcePath();
    // Example: the name "Settings" gives <folder>/Interface/Settings.json, the folder defaulting
    // to the main bundle's resource path.
    return folder / "Interface" / (std::string(name) + ".json");
}

std::shared_ptr<Nib> Nib::nibWithNibName(std::string_view name, std::optional<std::filesystem::path> bundleFolder)
{
    auto path = pathForNibName(name, std::move(bundleFolder));
    std::error_code error;
    // The error_code overload keeps a filesystem error from throwing; a missing file gives null
    // without a log, unlike an unreadable one.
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
    // The file name with its extension becomes the name used in later log messages.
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
    // The top level must be an object with a non-null "view" or "objects"; anything else is logged
    // and gives null.
    if (!description || (value["view"].isNull() && value["objects"].isNull())) {
        ns::logf("The interface file {} describes no view (it needs \"view\" or \"objects\")", name);
        return nullptr;
    }
    return std::shared_ptr<Nib>(new Nib(*description, std::move(name)));
}

Nib::Contents Nib::instantiateWithOwner(const std::shared_ptr<Responder>& owner) const
{
    assertMainThread();
    // Each call builds a new Instantiation, so one Nib can be instantiated many times, each time
    // making new views.
    Instantiation instantiation(m_description, m_name, owner);
    instantiation.buildViews();
    instantiation.connectViewOutlets();
    instantiation.connectOwner();
    instantiation.wakeViews();
    return instantiation.takeContents();
}

}
