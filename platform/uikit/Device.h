#pragma once

#include "platform/foundation/UUID.h"

#include <optional>
#include <string>

namespace ui {

// The device the application runs on.
class Device {
public:
    static Device& currentDevice();

    // An identifier of this device for this application's vendor: made at random the first time
    // it is asked for and kept in the device's file system (kIdentifierForVendorPath), so it stays
    // the same from one run to the next on one device root, and differs between roots. Main thread
    // only.
    ns::UUID identifierForVendor();

    static constexpr const char* kIdentifierForVendorPath = "/var/mobile/Library/Device/identifierForVendor";

private:
    Device() = default;

    // The identifier of the root in force, when it was read or made in this run: a root whose
    // file cannot be written still gives the same identifier for as long as the process runs.
    std::optional<std::pair<std::string, ns::UUID>> m_known;
};

}
