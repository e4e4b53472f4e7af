/*
 * Gives the one shared Screen, built on the first call to mainScreen and returned on every later
 * call.
 */
#include "platform/uikit/Screen.h"

namespace ui {

Screen& Screen::mainScreen()
{
    static Screen screen;
    return screen;
}

}
