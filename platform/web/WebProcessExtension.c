// Loaded by the web engine into each of its web processes (from the bundle's "WebExtensions"
// folder). A user agent that HTTP's grammar does not allow travels through the engine in an
// encoded form (see UserAgentHeader.h); here, before each request of a page leaves, the header
// gets the agent's own text back. A text that would not be a single header line (a control
// character in it) is left encoded: the request goes out with the engine's form, never with a
// broken header.

#include "platform/web/EncodedAgentPrefix.h"

#include <string.h>
#include <webkit/webkit-web-process-extension.h>

static const char kEncodedPrefix[] = CORVCHIME_ENCODED_AGENT_PREFIX;

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The decoded agent, or NULL when the hexadecimal is broken or the text holds a control character.
static char* decodedAgent(const char* hex)
{
    const size_t length = strlen(hex);
    if (length == 0 || length % 2 != 0)
        return NULL;
    char* text = g_malloc(length / 2 + 1);
    for (size_t i = 0; i < length / 2; ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        const int byte = high * 16 + low;
        if (high < 0 || low < 0 || (byte < 0x20 && byte != '\t') || byte == 0x7f) {
            g_free(text);
            return NULL;
        }
        text[i] = (char)byte;
    }
    text[length / 2] = '\0';
    return text;
}

static gboolean onSendRequest(
    WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirectedResponse, gpointer data)
{
    (void)page;
    (void)redirectedResponse;
    (void)data;
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* agent = headers ? soup_message_headers_get_one(headers, "User-Agent") : NULL;
    if (!agent || strncmp(agent, kEncodedPrefix, sizeof kEncodedPrefix - 1) != 0)
        return FALSE;
    char* decoded = decodedAgent(agent + sizeof kEncodedPrefix - 1);
    if (decoded) {
        soup_message_headers_replace(headers, "User-Agent", decoded);
        g_free(decoded);
    }
    return FALSE;
}

static void onPageCreated(WebKitWebProcessExtension* extension, WebKitWebPage* page, gpointer data)
{
    (void)extension;
    (void)data;
    g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), NULL);
}

// The engine finds this entry point by name when it loads the extension; no header declares it.
G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension);

G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension)
{
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), NULL);
}
