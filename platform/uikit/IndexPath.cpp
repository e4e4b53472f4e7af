/*
 * Formats an index path as a two-length path: section, then row.
 */
#include "platform/uikit/IndexPath.h"

namespace ui {

std::string IndexPath::description() const
{
    return fmt::format("{{length = 2, path = {} - {}}}", m_section, m_row);
}

}
