#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Error.h"

namespace mf {

class MailMessage;

// Where sent mail goes: a folder of the host that a sending agent collects from, one ".eml"
// file per message. Configured through the user defaults:
//   "MailOutbox": the folder (a relative path is taken in the data folder); an empty text
//                 switches mail off; absent: "outbox" in the data folder.
//   "MailSender": the sender's address; absent: "Corvchime <corvchime@localhost>".
class MailOutbox {
public:
    static constexpr std::string_view kOutboxKey = "MailOutbox";
    static constexpr std::string_view kSenderKey = "MailSender";
    static constexpr std::string_view kDefaultSender = "Corvchime <corvchime@localhost>";

    // The outbox folder; none when mail is switched off.
    static std::optional<std::filesystem::path> folder();
    static std::string sender();

    // Writes the message into the outbox as a new file (made under a hidden name and renamed
    // when complete, so that an agent never reads half a message). Its path, or an error in the
    // mail composer's domain.
    static std::variant<std::filesystem::path, ns::Error> deliver(const MailMessage& message);
};

}
