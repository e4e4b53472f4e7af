#include "platform/web/WebEngine.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Responder.h"

#include <webkit/webkit.h>

namespace web {

namespace {

// The bundle's folder of the web process extension.
constexpr const char* kExtensionsFolder = "WebExtensions";

// The hidden window's container: it takes any number of widgets, at no particular place.
GtkWidget* parkingLot()
{
    // Kept for the process: the engine's widgets come and go through it until the end.
    static GtkWidget* const lot = [] {
        GtkWidget* window = gtk_window_new();
        gtk_window_set_title(GTK_WINDOW(window), "Corvchime web engine");
        GtkWidget* fixed = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), fixed);
        return fixed;
    }();
    return lot;
}

}

bool WebEngine::isAvailable()
{
    ui::assertMainThread();
    static const bool available = [] {
        if (!gtk_is_initialized() && !gtk_init_check()) {
            ns::log("Web: no display for the web engine; web views load nothing");
            return false;
        }
        WebKitWebContext* context = webkit_web_context_get_default();
        // The in-app browser comes and goes: a moderate cache, and no web process kept for later, so
        // that what a closed browser used goes back to the system with its web process.
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        // Before the first web process starts: each loads the extension that sends agents as they are.
        if (auto folder = ns::Bundle::mainBundle().pathForResource(kExtensionsFolder))
            webkit_web_context_set_web_process_extensions_directory(
                webkit_web_context_get_default(), folder->c_str());
        else
            ns::logf("Web: the bundle has no {} folder; an agent outside HTTP's grammar goes out in its "
                     "encoded form",
                kExtensionsFolder);
        return true;
    }();
    return available;
}

WebKitNetworkSession* WebEngine::networkSession()
{
    ui::assertMainThread();
    static WebKitNetworkSession* const session = webkit_network_session_new_ephemeral();
    return session;
}

void WebEngine::park(GtkWidget* widget)
{
    if (isParked(widget))
        return;
    g_object_ref(widget);
    if (gtk_widget_get_parent(widget))
        gtk_widget_unparent(widget);
    gtk_fixed_put(GTK_FIXED(parkingLot()), widget, 0, 0);
    g_object_unref(widget);
}

bool WebEngine::isParked(GtkWidget* widget)
{
    return gtk_widget_get_parent(widget) == parkingLot();
}

const std::string& WebEngine::platformUserAgent()
{
    // (Settings can be made only once GTK has a display.)
    static const std::string agent = [] {
        // The settings' default agent is the engine's own; reading it needs no page and no display.
        WebKitSettings* settings = webkit_settings_new();
        std::string text = webkit_settings_get_user_agent(settings);
        g_object_unref(settings);
        return text;
    }();
    return agent;
}

}
