#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/foundation/Value.h"

namespace ns {

// An immutable run of bytes: either held in memory or, for a large file, a read-only mapping
// of the file. Copies share the bytes.
class Data {
public:
    // Files of at least this size are mapped instead of read.
    static constexpr std::size_t kMappingThreshold = 256 * 1024;

    Data();
    explicit Data(Bytes bytes);

    // The whole content of a host file; none when it cannot be opened or is not a regular file.
    static std::optional<Data> dataWithContentsOfFile(const std::filesystem::path& hostPath);

    const std::uint8_t* bytes() const;
    std::size_t length() const;
    std::span<const std::uint8_t> span() const { return { bytes(), length() }; }
    std::string_view text() const { return { reinterpret_cast<const char*>(bytes()), length() }; }
    Bytes toBytes() const { return Bytes(bytes(), bytes() + length()); }
    bool isMapped() const;

    bool operator==(const Data& other) const;

private:
    class Storage;
    explicit Data(std::shared_ptr<const Storage> storage);

    std::shared_ptr<const Storage> m_storage;
};

}
