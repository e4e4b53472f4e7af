# Every outside library that the platform layer stands on, gathered in one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)

pkg_check_modules(DEPS REQUIRED IMPORTED_TARGET
  glib-2.0 gobject-2.0 gio-2.0
  cairo pango pangocairo
  icu-uc icu-i18n
  libplist-2.0
  libavformat libavcodec libavutil libswresample libswscale
  sdl2 libcurl)

add_library(corvchime_deps INTERFACE)
target_link_libraries(corvchime_deps INTERFACE PkgConfig::DEPS fmt::fmt nlohmann_json::nlohmann_json Threads::Threads)

pkg_check_modules(GTK4 IMPORTED_TARGET gtk4)
# The web view's engine (it brings GTK 4 and libsoup 3 with it).
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkitgtk-6.0 libsoup-3.0)
pkg_check_modules(WEBEXT REQUIRED IMPORTED_TARGET webkitgtk-web-process-extension-6.0)
