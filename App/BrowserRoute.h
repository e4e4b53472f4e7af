#pragma once

#include <string>

#include "App/ScreenRoute.h"

// The launch screen's way to the in-app browser (CVWebViewController made with initWithUrl and
// the page to open). The browser hands finished downloads to the editor, so it registers its
// factory here at start-up; the launch screen's "Web" source puts what the factory makes into a
// navigation controller of its own and presents that.
using BrowserRoute = ScreenRoute<struct BrowserRouteTag, const std::string&>;
