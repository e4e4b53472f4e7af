/*
 * Gives the browser's start page: the user defaults' value when present and not empty, otherwise
 * the built-in page.
 */
#include "App/AppSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace AppSettings {

std::string browserStartPage()
{
    auto page = ns::UserDefaults::standard().stringForKey(std::string(kBrowserStartPageKey));
    return page && !page->empty() ? *page : std::string(kBrowserStartPage);
}

}
