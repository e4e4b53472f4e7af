#pragma once

// Forward declarations of the web layer's types.

namespace web {

class PolicyDecisionListener;
class WebView;
class WebViewDelegate;
struct WebFrame;

}
