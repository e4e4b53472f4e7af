#pragma once

namespace net {

// How long a download waits before it fails with a time-out, in seconds of real time.
struct DownloadTimeouts {
    double connect = 30.0; // to reach the server and agree on a secure connection
    double stall = 60.0; // for the next byte of the response (the first one included)
};

}
