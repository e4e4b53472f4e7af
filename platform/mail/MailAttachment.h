#pragma once

#include <string>

#include "platform/foundation/Data.h"

namespace mf {

// A file attached to a mail message: its bytes, MIME type and the file name it is sent under.
struct MailAttachment {
    ns::Data data;
    std::string mimeType;
    std::string fileName;
};

}
