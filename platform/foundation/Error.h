#pragma once

#include <string>

#include "platform/foundation/Value.h"

namespace ns {

// An error as the platform's operations give one: a domain, a code, and user info whose
// "NSLocalizedDescription" entry is the localised description.
struct Error {
    std::string domain;
    long code = 0;
    Dictionary userInfo;

    static Error make(std::string domain, long code, std::string description)
    {
        Error e { std::move(domain), code, {} };
        e.userInfo["NSLocalizedDescription"] = Value(std::move(description));
        return e;
    }

    std::string localizedDescription() const
    {
        if (auto it = userInfo.find("NSLocalizedDescription"); it != userInfo.end()) {
            if (auto* s = it->second.asString())
                return *s;
        }
        return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
    }

    // The printed description used in log lines ("Error Domain=... Code=... \"...\"").
    std::string description() const
    {
        return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription() + "\"";
    }
};

}
