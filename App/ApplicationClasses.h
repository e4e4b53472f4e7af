#pragma once

// What the application registers before the platform's application loop starts: the view
// classes its interface files name and the application delegate class that `main` names.
// Screens built on top of others register their routes (ScreenRoute) here as well.
namespace ApplicationClasses {

inline constexpr const char* kApplicationDelegateClassName = "CHMAppDelegate";

// Registers every class; safe to call again (a later registration replaces the earlier one).
void registerAll();

}
