/*
 * Checks how the browser start page is chosen. The built-in page is used until a registered user
 * default names a page that is not empty, and then that page is used instead.
 */
#include "App/AppSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "support/MainLoopFixture.h"

#include <gtest/gtest.h>

namespace {

class AppSettingsTest : public MainLoopFixture { };

TEST_F(AppSettingsTest, TheBrowsersStartPageIsTheBuiltInOneUnlessTheUserDefaultsNameAnother)
{
    auto& defaults = ns::UserDefaults::standard();
    const std::string key(AppSettings::kBrowserStartPageKey);
    // Nothing is registered under the key yet, so the built-in page comes back.
    EXPECT_EQ(AppSettings::browserStartPage(), AppSettings::kBrowserStartPage);

    defaults.registerDefaults({ { key, ns::Value(std::string()) } });
    EXPECT_EQ(AppSettings::browserStartPage(), AppSettings::kBrowserStartPage)
        << "an empty value names no page";

    // Registering again replaces the earlier registered value for the same key, so this check sees
    // only the new page.
    defaults.registerDefaults({ { key, ns::Value(std::string("http://127.0.0.1:8080/start.html")) } });
    EXPECT_EQ(AppSettings::browserStartPage(), "http://127.0.0.1:8080/start.html");
}

}
