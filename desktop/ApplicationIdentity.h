#pragma once

namespace desktop {

// What the desktop knows the application by: its name, which titles its window, and its icon.
inline constexpr const char* kApplicationName = "Corvchime";
inline constexpr const char* kApplicationIconName = "corvchime";

// Gives every window of the program the application's icon: the one that the image generator
// drew into the bundle's "icons" folder (laid out as the hicolor theme's folders are), which
// joins the display's icon theme. Also names the program for the desktop. GTK must be
// initialised.
void installApplicationIdentity();

}
