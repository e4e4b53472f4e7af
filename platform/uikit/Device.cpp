/*
 * Supplies the vendor identifier. It reads the identifier from the device's file system, or makes
 * and stores a new one, and caches it in m_known against the device root in force.
 */
#include "platform/uikit/Device.h"

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"

namespace ui {

Device& Device::currentDevice()
{
    static Device device;
    return device;
}

ns::UUID Device::identifierForVendor()
{
    const std::string root = ns::DeviceRoot::root().string();
    // The cache is used only while the root string matches; after a root change the file is read
    // again.
    if (m_known && m_known->first == root)
        return m_known->second;

    auto& files = ns::FileManager::defaultManager();
    if (auto stored = files.contentsAtPath(kIdentifierForVendorPath)) {
        // Unreadable contents fall through to making a new identifier, which overwrites the file.
        if (auto identifier = ns::UUID::fromString(stored->text())) {
            m_known.emplace(root, *identifier);
            return *identifier;
        }
        ns::log("Device: the stored vendor identifier is not an identifier; a new one replaces it");
    }
    ns::UUID identifier;
    const std::string folder = ns::stringByDeletingLastPathComponent(kIdentifierForVendorPath);
    if (!files.createDirectoryAtPath(folder, true)
        || !files.createFileAtPath(kIdentifierForVendorPath, identifier.UUIDString()))
        ns::log("Device: the vendor identifier cannot be kept on this device; it lasts for this run only");
    // Cached even when storing failed, so later calls in this run on this root return the same
    // identifier.
    m_known.emplace(root, identifier);
    return identifier;
}

}
