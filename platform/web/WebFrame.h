#pragma once

namespace web {

// The frame of a page that a response is for: the page itself (the main frame) or one of the
// frames embedded in it.
struct WebFrame {
    bool isMainFrame = true;
};

}
