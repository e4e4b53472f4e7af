/*
 * Checks that joinAll waits for every started job and for any job those jobs start, and that each
 * job's closure, with what it captured, is gone once joinAll returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/foundation/WorkerThreads.h"

namespace {

TEST(WorkerThreadsTest, JoiningWaitsForEveryJobAndTheJobsTheyStart)
{
    std::atomic<int> finished { 0 };
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    for (int i = 0; i < 3; ++i) {
        // Each job holds a copy of held. The third sleeps 40 ms and then starts a fourth that
        // sleeps 20 ms more, so joinAll must keep waiting after the first three end.
        ns::WorkerThreads::start([&finished, held, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
            if (i == 2) {
                ns::WorkerThreads::start([&finished] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++finished;
                });
            }
            ++finished;
        });
    }
    held = nullptr;
    ns::WorkerThreads::joinAll();
    EXPECT_EQ(finished, 4);
    EXPECT_TRUE(watch.expired()) << "what the jobs held went with them";
}

}
