#include "support/MainLoopFixture.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DownloadOperation.h"

void MainLoopFixture::SetUp()
{
    m_logs = std::make_unique<ns::LogCapture>();
    ns::RunLoop::attachToCurrentThread();
    ns::RunLoop::main().reset();
    ns::Clock::useManual(0.0);

    m_folder = std::make_unique<fixtures::TemporaryFolder>();
    ASSERT_FALSE(root().empty()) << "cannot make a temporary device root";
    ns::DeviceRoot::setRoot(root());
    ns::UserDefaults::standard().reset();
}

void MainLoopFixture::TearDown()
{
    net::DownloadOperation::cancelAllOperations();
    net::DownloadOperation::setDefaultTimeouts({});
    ns::RunLoop::main().reset();
    ns::NotificationCenter::defaultCenter().reset();
    ns::UserDefaults::standard().reset();
}

void MainLoopFixture::runFor(double seconds)
{
    ns::RunLoop::main().runFor(seconds);
}

bool MainLoopFixture::runUntil(const std::function<bool()>& condition, double realTimeoutSeconds)
{
    return ns::RunLoop::main().runUntil(condition, realTimeoutSeconds);
}
