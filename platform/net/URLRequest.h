#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <utility>

namespace net {

// A request for one URL. A request may have no URL (one made from text that is not a URL): a
// download of it fails with an unsupported-URL error before anything is sent.
class URLRequest {
public:
    static URLRequest requestWithURL(std::optional<ns::URL> url) { return URLRequest(std::move(url)); }

    const std::optional<ns::URL>& URL() const { return m_url; }

private:
    explicit URLRequest(std::optional<ns::URL> url)
        : m_url(std::move(url))
    {
    }

    std::optional<ns::URL> m_url;
};

}
