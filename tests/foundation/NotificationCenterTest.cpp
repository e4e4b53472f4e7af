/*
 * Tests the default NotificationCenter: name and sender filters, weakly held observers, removal,
 * token registrations, payload access and the delivering thread. Every test goes through the one
 * centre returned by defaultCenter(), under MainLoopFixture. Handlers are called synchronously
 * from the post, so each test checks what was heard right after posting.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "support/MainLoopFixture.h"

namespace {

using ns::Notification;
using ns::NotificationCenter;

// Records what it hears, by a label.
struct Listener {
    std::vector<std::string> heard;
    // The returned handler captures the listener by raw pointer, so it is only valid while that
    // listener lives; the label tells the registrations apart in the heard list.
    NotificationCenter::Handler handler(std::string label)
    {
        return [this, label](const Notification& n) { heard.push_back(label + ":" + n.name()); };
    }
};

class NotificationCenterTest : public MainLoopFixture {
protected:
    NotificationCenter& center = NotificationCenter::defaultCenter();
};

TEST_F(NotificationCenterTest, NamesAndSenderFiltersChooseTheObserversThatHear)
{
    auto senderA = std::make_shared<int>(1);
    auto senderB = std::make_shared<int>(2);
    auto listener = std::make_shared<Listener>();
    center.addObserver(listener, "DONE", listener->handler("any sender"));
    center.addObserver(listener, "DONE", listener->handler("from A"), senderA.get());
    // An empty name registers for every notification name.
    center.addObserver(listener, "", listener->handler("every name"));

    struct Case {
        const char* name;
        std::shared_ptr<int> sender;
        std::vector<std::string> heard;
    };
    // Expected order is registration order; the sender filter matches only a post from that exact
    // sender, and a post with no sender skips every filtered registration.
    const std::vector<Case> cases = {
        { "DONE", senderA, { "any sender:DONE", "from A:DONE", "every name:DONE" } },
        { "DONE", senderB, { "any sender:DONE", "every name:DONE" } },
        { "DONE", nullptr, { "any sender:DONE", "every name:DONE" } },
        { "OTHER", senderA, { "every name:OTHER" } },
    };
    for (auto& c : cases) {
        listener->heard.clear();
        if (c.sender)
            center.postNotificationName(c.name, c.sender);
        else
            center.postNotificationName(c.name);
        EXPECT_EQ(listener->heard, c.heard) << c.name << " from " << c.sender.get();
    }
}

TEST_F(NotificationCenterTest, AnObserverThatHasGoneAwayGetsNothing)
{
    bool heard = false;
    auto observer = std::make_shared<int>(0);
    center.addObserver(observer, "DONE", [&](const Notification&) { heard = true; });
    // Dropping the only shared pointer before the post shows the centre keeps the observer weakly.
    observer.reset();
    center.postNotificationName("DONE");
    EXPECT_FALSE(heard);
}

TEST_F(NotificationCenterTest, RemovalByObserverNameAndSender)
{
    auto sender = std::make_shared<int>(0);
    auto listener = std::make_shared<Listener>();
    auto add = [&] {
        center.addObserver(listener, "A", listener->handler("a"));
        center.addObserver(listener, "B", listener->handler("b"));
        center.addObserver(listener, "B", listener->handler("b from sender"), sender.get());
    };
    auto postAll = [&] {
        listener->heard.clear();
        center.postNotificationName("A", sender);
        center.postNotificationName("B", sender);
        return listener->heard;
    };

    add();
    // Removal with a sender takes only the sender-filtered registration; with a name, each one for
    // that name; with the observer alone, all of them.
    center.removeObserver(listener.get(), "B", sender.get());
    EXPECT_EQ(postAll(), (std::vector<std::string> { "a:A", "b:B" }));
    center.removeObserver(listener.get(), "B");
    EXPECT_EQ(postAll(), (std::vector<std::string> { "a:A" }));
    center.removeObserver(listener.get());
    EXPECT_TRUE(postAll().empty());
}

TEST_F(NotificationCenterTest, ATokenRegistrationLastsUntilItsOwnerRemovesItFromItsDestructor)
{
    // The centre keeps the token's registration; the handler reaches the screen through a raw
    // pointer, so a registration left behind would call into a destroyed screen.
    struct Screen {
        int heard = 0;
        std::shared_ptr<void> token;
        ~Screen() { NotificationCenter::defaultCenter().removeObserver(token.get()); }
    };
    auto screen = std::make_unique<Screen>();
    Screen* raw = screen.get();
    screen->token = center.addObserverForName("DONE", nullptr, [raw](const Notification&) { ++raw->heard; });
    center.postNotificationName("DONE");
    center.postNotificationName("DONE");
    EXPECT_EQ(screen->heard, 2);
    screen.reset();
    // This post must reach no handler; if one ran, ++raw->heard would write into a freed Screen.
    center.postNotificationName("DONE");
}

TEST_F(NotificationCenterTest, AnObserverRemovedByAnEarlierHandlerIsNotCalled)
{
    auto first = std::make_shared<Listener>();
    auto second = std::make_shared<Listener>();
    center.addObserver(first, "DONE", [&](const Notification&) {
        first->heard.push_back("first");
        // Removing the second observer during DONE's delivery must keep it from hearing this same
        // DONE.
        center.removeObserver(second.get());
        // A handler may post again: delivery is synchronous.
        center.postNotificationName("NESTED");
    });
    center.addObserver(second, "DONE", second->handler("second"));
    center.addObserver(first, "NESTED", first->handler("first"));
    center.postNotificationName("DONE");
    // The nested post is handled before the outer handler returns, so "first:NESTED" comes
    // straight after "first".
    EXPECT_EQ(first->heard, (std::vector<std::string> { "first", "first:NESTED" }));
    EXPECT_TRUE(second->heard.empty());
}

TEST_F(NotificationCenterTest, TheObjectCarriesSharedObjectsAndValues)
{
    struct FileURL {
        std::string path;
    };
    auto url = std::make_shared<FileURL>(FileURL { "/var/mobile/Downloads/a.mp3" });
    std::shared_ptr<FileURL> received;
    std::string text;
    const void* sender = nullptr;
    auto token = center.addObserverForName("MP3_DOWNLOADED_NOTIFICATION", nullptr, [&](const Notification& n) {
        // sharedObject<T> gives the object only when a shared_ptr of T was posted, and objectAs<T>
        // a pointer only when a T is held; otherwise each gives null.
        received = n.sharedObject<FileURL>();
        sender = n.sender();
        if (auto* s = n.objectAs<std::string>())
            text = *s;
    });
    center.postNotificationName("MP3_DOWNLOADED_NOTIFICATION", url, ns::Dictionary { { "size", ns::Value(3) } });
    EXPECT_EQ(received, url);
    // The sender observers see is the raw address of the posted shared object.
    EXPECT_EQ(sender, url.get());
    EXPECT_EQ(text, "");

    center.postNotificationName("MP3_DOWNLOADED_NOTIFICATION", std::any(std::string("plain")));
    EXPECT_EQ(received, nullptr) << "another type reads as empty";
    EXPECT_EQ(text, "plain");

    // Removal by the token's raw pointer ends the block registration, so the later post leaves
    // text empty.
    center.removeObserver(token.get());
    text.clear();
    center.postNotificationName("MP3_DOWNLOADED_NOTIFICATION", std::any(std::string("late")));
    EXPECT_EQ(text, "");
}

TEST_F(NotificationCenterTest, DeliveryHappensOnThePostingThreadWithUserInfo)
{
    auto observer = std::make_shared<int>(0);
    std::thread::id deliveredOn;
    ns::Value progress;
    center.addObserver(observer, "PROGRESS", [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        progress = n.userInfo().at("progress");
    });
    std::thread::id poster;
    std::thread worker([&] {
        poster = std::this_thread::get_id();
        // Empty braces post no object; the user info comes as the third argument.
        center.postNotificationName("PROGRESS", {}, ns::Dictionary { { "progress", ns::Value(0.5) } });
    });
    worker.join();
    // The handler ran on the worker before join returned, and the join orders the reads of
    // deliveredOn and progress after it.
    EXPECT_EQ(deliveredOn, poster);
    EXPECT_EQ(progress, ns::Value(0.5));
}

}
