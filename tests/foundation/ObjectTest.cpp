/*
 * Tests key-value observing on ns::Object through small subclasses: Item and Player publish their
 * properties with changeValueForKey and answer valueForKey, and Observer keeps each
 * observeValueForKeyPath call as a Report. Player also hands out its current Item through
 * objectValueForKey, which lets the dotted path "currentItem.duration" reach into whichever Item
 * it holds. Tests cover the observing options, values of any type, a path through a changing
 * middle object, removal rules, logged misuse, weakly held observers and the delivering thread.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Object.h"
#include "support/MainLoopFixture.h"

namespace {

using ns::KeyValueChange;
using ns::Object;

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

class Item : public Object {
public:
    static std::shared_ptr<Item> make(double duration)
    {
        // The duration is written straight to the field, so making an Item sends no change report.
        auto item = std::shared_ptr<Item>(new Item());
        item->m_duration = duration;
        return item;
    }
    // Unlike the bare didChangeValueForKey call in Player, this path produces reports with old and
    // new values, as the option tests expect.
    void setDuration(double duration) { changeValueForKey("duration", m_duration, duration); }
    std::any valueForKey(const std::string& key) const override
    {
        if (key == "duration")
            return m_duration;
        // Unknown keys go to the base class, which the last test shows logs "not key value
        // coding-compliant" and gives an empty any.
        return Object::valueForKey(key);
    }

private:
    double m_duration = 0;
};

class Player : public Object {
public:
    static std::shared_ptr<Player> make() { return std::shared_ptr<Player>(new Player()); }
    void setStatus(int status) { changeValueForKey("status", m_status, status); }
    // Calls didChangeValueForKey with no matching will call; the test expects this to be logged
    // and reported to no one.
    void setStatusWithoutWill(int status)
    {
        m_status = status;
        didChangeValueForKey("status");
    }
    void setPosition(Point p) { changeValueForKey("position", m_position, p); }
    void setCurrentItem(std::shared_ptr<Item> item) { changeValueForKey("currentItem", m_item, std::move(item)); }
    std::any valueForKey(const std::string& key) const override
    {
        if (key == "status")
            return m_status;
        if (key == "position")
            return m_position;
        // Returns the shared_ptr itself, so the any holds shared_ptr<Item>, not an Item.
        if (key == "currentItem")
            return m_item;
        return Object::valueForKey(key);
    }
    // Only currentItem names a middle object here; every other key gives null.
    std::shared_ptr<Object> objectValueForKey(const std::string& key) const override
    {
        return key == "currentItem" ? m_item : nullptr;
    }

private:
    int m_status = 0;
    Point m_position;
    std::shared_ptr<Item> m_item;
};

// One call to observeValueForKeyPath, with its thread kept so delivery can be compared with the
// setter's thread.
struct Report {
    std::string keyPath;
    Object* object;
    KeyValueChange change;
    void* context;
    std::thread::id thread;
};

class Observer : public Object {
public:
    static std::shared_ptr<Observer> make() { return std::shared_ptr<Observer>(new Observer()); }
    void observeValueForKeyPath(const std::string& keyPath, Object* object, const KeyValueChange& change, void* context) override
    {
        reports.push_back({ keyPath, object, change, context, std::this_thread::get_id() });
    }
    std::vector<Report> reports;
};

using ObjectTest = MainLoopFixture;

TEST_F(ObjectTest, OptionsDecideWhatTheChangeCarries)
{
    struct Case {
        const char* label;
        unsigned options;
        std::size_t reportsAtAdd; // before any change
        std::size_t reportsAfterSet;
        bool hasNew, hasOld, priorFirst;
    };
    using namespace ns;
    // Initial sends one report inside addObserver, holding the new value only if asked and no old
    // value; Prior sends an extra report before the change with the old value but not the new.
    const Case cases[] = {
        { "none", KeyValueObservingOptionNone, 0, 1, false, false, false },
        { "new", KeyValueObservingOptionNew, 0, 1, true, false, false },
        { "old", KeyValueObservingOptionOld, 0, 1, false, true, false },
        { "new|old", KeyValueObservingOptionNew | KeyValueObservingOptionOld, 0, 1, true, true, false },
        { "initial", KeyValueObservingOptionInitial, 1, 2, false, false, false },
        { "initial|new", KeyValueObservingOptionInitial | KeyValueObservingOptionNew, 1, 2, true, false, false },
        { "prior|old", KeyValueObservingOptionPrior | KeyValueObservingOptionOld, 0, 2, false, true, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto player = Player::make();
        // Status is set to 1 before observing so initial and old values differ from the default 0.
        player->setStatus(1);
        auto observer = Observer::make();
        player->addObserver(observer, "status", c.options);
        ASSERT_EQ(observer->reports.size(), c.reportsAtAdd);
        if (c.reportsAtAdd) {
            auto& initial = observer->reports[0].change;
            EXPECT_FALSE(initial.contains("old"));
            EXPECT_EQ(initial.newValue<int>(), c.hasNew ? std::optional<int>(1) : std::nullopt);
        }
        player->setStatus(2);
        ASSERT_EQ(observer->reports.size(), c.reportsAfterSet);
        if (c.priorFirst) {
            auto& prior = observer->reports[0].change;
            EXPECT_TRUE(prior.isPrior());
            EXPECT_EQ(prior.oldValue<int>(), 1);
            EXPECT_FALSE(prior.contains("new"));
        }
        auto& last = observer->reports.back();
        EXPECT_EQ(last.keyPath, "status");
        EXPECT_EQ(last.object, player.get());
        EXPECT_FALSE(last.change.isPrior());
        EXPECT_EQ(last.change.kind(), ns::KeyValueChangeKind::Setting);
        EXPECT_EQ(last.change.newValue<int>(), c.hasNew ? std::optional<int>(2) : std::nullopt);
        EXPECT_EQ(last.change.oldValue<int>(), c.hasOld ? std::optional<int>(1) : std::nullopt);
        // Removal reports success, and each round removes its registration before its player and
        // observer go.
        EXPECT_TRUE(player->removeObserver(observer.get(), "status"));
    }
}

TEST_F(ObjectTest, ValuesOfAnyTypeTravelInTheChange)
{
    auto player = Player::make();
    auto observer = Observer::make();
    player->addObserver(observer, "position", ns::KeyValueObservingOptionNew | ns::KeyValueObservingOptionOld);
    player->setPosition({ 12.5, 30 });
    ASSERT_EQ(observer->reports.size(), 1u);
    EXPECT_EQ(observer->reports[0].change.newValue<Point>(), (Point { 12.5, 30 }));
    EXPECT_EQ(observer->reports[0].change.oldValue<Point>(), (Point { 0, 0 }));
    EXPECT_EQ(observer->reports[0].change.newValue<double>(), std::nullopt) << "a different type reads as none";
}

TEST_F(ObjectTest, AKeyPathFollowsTheObjectInItsMiddle)
{
    auto player = Player::make();
    auto first = Item::make(10);
    auto second = Item::make(20);
    auto observer = Observer::make();
    int context = 0;
    player->setCurrentItem(first);
    player->addObserver(observer, "currentItem.duration", ns::KeyValueObservingOptionNew | ns::KeyValueObservingOptionOld, &context);
    // Both read the last report, so they are only called after the report count is checked.
    auto newDuration = [&] { return observer->reports.back().change.newValue<double>(); };
    auto oldDuration = [&] { return observer->reports.back().change.oldValue<double>(); };

    first->setDuration(11);
    ASSERT_EQ(observer->reports.size(), 1u);
    EXPECT_EQ(observer->reports[0].keyPath, "currentItem.duration");
    EXPECT_EQ(observer->reports[0].object, player.get()) << "the observed object is the root";
    EXPECT_EQ(observer->reports[0].context, &context);
    EXPECT_EQ(newDuration(), 11);
    EXPECT_EQ(oldDuration(), 10);

    // Swapping the middle object reports a change of the whole path, old value 11 from the first
    // item and new value 20 from the second, and observation moves to the new item.
    player->setCurrentItem(second);
    ASSERT_EQ(observer->reports.size(), 2u);
    EXPECT_EQ(newDuration(), 20);
    EXPECT_EQ(oldDuration(), 11);

    first->setDuration(12); // no longer on the path
    EXPECT_EQ(observer->reports.size(), 2u);
    second->setDuration(21);
    ASSERT_EQ(observer->reports.size(), 3u);
    EXPECT_EQ(newDuration(), 21);

    // Through a null middle the path has no value, so the new entry is empty; the detached item
    // then reports nothing.
    player->setCurrentItem(nullptr);
    ASSERT_EQ(observer->reports.size(), 4u);
    EXPECT_FALSE(observer->reports.back().change["new"].has_value()) << "absent through a null middle";
    second->setDuration(22);
    EXPECT_EQ(observer->reports.size(), 4u);

    player->setCurrentItem(first);
    EXPECT_EQ(newDuration(), 12);
    // Removal needs the context pointer given when adding.
    EXPECT_TRUE(player->removeObserver(observer.get(), "currentItem.duration", &context));
    first->setDuration(13);
    EXPECT_EQ(observer->reports.size(), 5u);
}

TEST_F(ObjectTest, RemovingAnObservationThatDoesNotExistIsReported)
{
    auto player = Player::make();
    auto observer = Observer::make();
    int context = 0;
    EXPECT_FALSE(player->removeObserver(observer.get(), "status"));
    EXPECT_TRUE(logs().contains("because it is not registered as an observer"));

    player->addObserver(observer, "status", ns::KeyValueObservingOptionNone, &context);
    // Passing nullptr does not match a registration added with a context, yet leaving the context
    // out does, as the call after next shows.
    EXPECT_FALSE(player->removeObserver(observer.get(), "status", nullptr)) << "another context";
    EXPECT_FALSE(player->removeObserver(observer.get(), "currentItem"));
    EXPECT_TRUE(player->removeObserver(observer.get(), "status"));
    EXPECT_FALSE(player->removeObserver(observer.get(), "status")) << "removed twice";
    EXPECT_EQ(player->observationCount(), 0u);
}

TEST_F(ObjectTest, ADidChangeWithoutItsWillChangeIsLoggedAndNotReported)
{
    auto player = Player::make();
    auto observer = Observer::make();
    player->addObserver(observer, "status");
    player->setStatusWithoutWill(4);
    EXPECT_TRUE(observer->reports.empty());
    EXPECT_TRUE(logs().contains("without willChangeValueForKey"));
    player->setStatus(5);
    EXPECT_EQ(observer->reports.size(), 1u);
}

TEST_F(ObjectTest, EachRegistrationIsReportedAndRemovedSeparately)
{
    auto player = Player::make();
    auto observer = Observer::make();
    // The same observer and key twice makes two registrations, each reported and removed on its
    // own.
    player->addObserver(observer, "status");
    player->addObserver(observer, "status");
    player->setStatus(1);
    EXPECT_EQ(observer->reports.size(), 2u);
    EXPECT_TRUE(player->removeObserver(observer.get(), "status"));
    player->setStatus(2);
    EXPECT_EQ(observer->reports.size(), 3u);
}

TEST_F(ObjectTest, AnObserverThatHasGoneAwayGetsNothing)
{
    auto player = Player::make();
    auto observer = Observer::make();
    std::weak_ptr<Observer> watch = observer;
    // This registration stays; the later set must skip the expired entry.
    player->addObserver(observer, "status");
    observer.reset();
    EXPECT_TRUE(watch.expired()) << "observers are held weakly";
    player->setStatus(3); // would call into a destroyed observer
}

TEST_F(ObjectTest, AnObserverRemovesItsObservationsFromItsDestructor)
{
    class Editor : public Observer {
    public:
        static std::shared_ptr<Editor> make(std::shared_ptr<Player> player)
        {
            auto editor = std::shared_ptr<Editor>(new Editor());
            editor->m_player = std::move(player);
            // Registration happens in make, not the constructor, because addObserver needs the
            // shared_ptr, which does not exist while constructing.
            editor->m_player->addObserver(editor, "status");
            editor->m_player->addObserver(editor, "currentItem.duration");
            return editor;
        }
        ~Editor() override
        {
            // Removal goes by the raw this pointer; the player is still alive here because the
            // editor holds it.
            EXPECT_TRUE(m_player->removeObserver(this, "status"));
            EXPECT_TRUE(m_player->removeObserver(this, "currentItem.duration"));
        }

    private:
        std::shared_ptr<Player> m_player;
    };
    auto player = Player::make();
    auto item = Item::make(5);
    player->setCurrentItem(item);
    auto editor = Editor::make(player);
    EXPECT_EQ(player->observationCount(), 2u);
    editor.reset();
    EXPECT_EQ(player->observationCount(), 0u);
    // After the destructor's removals, neither the item's nor the player's change may reach an
    // observer.
    item->setDuration(6);
    player->setStatus(1);
}

TEST_F(ObjectTest, ObserversHearOnTheThreadThatMakesTheChange)
{
    auto player = Player::make();
    auto observer = Observer::make();
    player->addObserver(observer, "status", ns::KeyValueObservingOptionNew);
    std::thread::id setter;
    std::thread worker([&] {
        setter = std::this_thread::get_id();
        player->setStatus(1);
    });
    worker.join();
    // The set runs on the worker, so its report must be in place before join returns.
    ASSERT_EQ(observer->reports.size(), 1u) << "delivered before the setter returned";
    EXPECT_EQ(observer->reports[0].thread, setter);
}

TEST_F(ObjectTest, ValueForKeyPathWalksThroughObjects)
{
    auto player = Player::make();
    // With no current item the path meets a null middle and gives an empty any.
    EXPECT_FALSE(player->valueForKeyPath("currentItem.duration").has_value());
    player->setCurrentItem(Item::make(3.5));
    auto duration = player->valueForKeyPath("currentItem.duration");
    ASSERT_NE(std::any_cast<double>(&duration), nullptr);
    EXPECT_EQ(std::any_cast<double>(duration), 3.5);
    EXPECT_FALSE(player->valueForKeyPath("volume").has_value());
    // A key the object does not know is logged and gives an empty value.
    EXPECT_TRUE(logs().contains("not key value coding-compliant for the key volume"));
}

}
