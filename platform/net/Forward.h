#pragma once

// Forward declarations of the network layer's types.

namespace net {

class DownloadOperation;
class HTTPURLResponse;
class URLRequest;
class URLResponse;

struct DownloadTimeouts;

}
