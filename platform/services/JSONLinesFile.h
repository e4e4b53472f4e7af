#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace services {

// A file of records, one JSON object per line, that the services append to in the data folder
// (analytics hits, app events). Appends are whole lines written in one call to an append-only
// descriptor, so writers on several threads (or processes) never interleave inside a line.
class JSONLinesFile {
public:
    // Appends one line per record; creates the file and its folder when missing.
    static std::optional<ns::Error> append(const std::filesystem::path& hostPath, const std::vector<ns::Value>& records);

    // Every record of the file, in order. A missing file has none; a line that is not JSON is
    // skipped and logged.
    static std::vector<ns::Value> read(const std::filesystem::path& hostPath);

    // The current wall-clock time as ISO 8601 text in UTC with milliseconds
    // ("2026-12-14T05:49:45.123Z"), for the records' time fields.
    static std::string timestamp();
};

}
