#include "desktop/ApplicationIdentity.h"

#include <gtk/gtk.h>

#include "platform/foundation/Bundle.h"

namespace desktop {

void installApplicationIdentity()
{
    g_set_application_name(kApplicationName);
    const auto icons = ns::Bundle::mainBundle().resourcePath() / "icons";
    gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), icons.c_str());
    gtk_window_set_default_icon_name(kApplicationIconName);
}

}
