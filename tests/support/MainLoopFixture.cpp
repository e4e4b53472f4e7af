#include "support/MainLoopFixture.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

void MainLoopFixture::SetUp()
{
    m_logs = std::make_unique<ns::LogCapture>();
    ns::RunLoop::attachToCurrentThread();
    ns::RunLoop::main().reset();
    ns::Clock::useManual(0.0);

    std::string pattern = (std::filesystem::temp_directory_path() / "corvchime-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a temporary device root";
    m_root = pattern;
    ns::DeviceRoot::setRoot(m_root);
    ns::UserDefaults::standard().reset();
}

void MainLoopFixture::TearDown()
{
    ns::RunLoop::main().reset();
    ns::NotificationCenter::defaultCenter().reset();
    ns::UserDefaults::standard().reset();
    if (!m_root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
}

void MainLoopFixture::runFor(double seconds)
{
    ns::RunLoop::main().runFor(seconds);
}

bool MainLoopFixture::runUntil(const std::function<bool()>& condition, double realTimeoutSeconds)
{
    return ns::RunLoop::main().runUntil(condition, realTimeoutSeconds);
}
