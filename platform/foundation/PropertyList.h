#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/foundation/Value.h"

// Property lists, XML or binary, read into and written from ns::Value. Dates read as real
// numbers of seconds since 1970; a keyed archive's references read as integers. A value
// holding null cannot be written.
namespace ns {

enum class PropertyListFormat {
    XML,
    Binary,
};

// The property list in the bytes, XML or binary; none for anything else. Never crashes on
// bad input.
std::optional<Value> propertyListWithData(std::span<const std::uint8_t> data);
// The property list in a device file; none when the file is missing, unreadable or malformed.
std::optional<Value> propertyListWithContentsOfFile(std::string_view devicePath);

std::optional<Bytes> dataWithPropertyList(const Value& value, PropertyListFormat format = PropertyListFormat::XML);
// Writes the file in one step (see FileManager::createFileAtPath).
bool writePropertyListToFile(const Value& value, std::string_view devicePath, PropertyListFormat format = PropertyListFormat::XML);

}
