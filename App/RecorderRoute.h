#pragma once

#include "App/ScreenRoute.h"

// The launch screen's way to the voice recorder (CHMRecorderViewController, made with its plain
// init). The recorder opens the editor after a save, so it registers its factory here at
// start-up; the launch screen's recorder button pushes what the factory makes.
using RecorderRoute = ScreenRoute<struct RecorderRouteTag>;
