#include "platform/mail/MailOutbox.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/mail/MailEncoding.h"
#include "platform/mail/MailMessage.h"

namespace mf {

namespace {

ns::Error sendFailed(std::string description)
{
    return ns::Error::make(std::string(kMailComposeErrorDomain), MailComposeErrorCodeSendFailed, std::move(description));
}

// "20261214-054945-3fa94c0e.eml": sorts by the time it was written.
std::string newFileName()
{
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return fmt::format("{}-{}.eml", stamp, MailEncoding::randomHex(8));
}

}

std::optional<std::filesystem::path> MailOutbox::folder()
{
    auto configured = ns::UserDefaults::standard().stringForKey(std::string(kOutboxKey));
    if (!configured)
        return ns::DeviceRoot::dataFolder() / "outbox";
    if (configured->empty())
        return std::nullopt;
    std::filesystem::path path(*configured);
    return path.is_absolute() ? path : ns::DeviceRoot::dataFolder() / path;
}

std::string MailOutbox::sender()
{
    auto configured = ns::UserDefaults::standard().stringForKey(std::string(kSenderKey));
    if (!configured || configured->empty())
        return std::string(kDefaultSender);
    return *configured;
}

std::variant<std::filesystem::path, ns::Error> MailOutbox::deliver(const MailMessage& message)
{
    auto outbox = folder();
    if (!outbox)
        return sendFailed("Mail is switched off: no outbox is configured.");
    if (auto address = message.addressTooLong())
        return sendFailed(fmt::format("An address of {} characters is too long to be sent.", address->size()));
    std::error_code ec;
    std::filesystem::create_directories(*outbox, ec);
    if (ec)
        return sendFailed(fmt::format("Cannot create the outbox {}: {}", outbox->string(), ec.message()));

    std::string name = newFileName();
    auto path = *outbox / name;
    auto scratch = *outbox / ("." + name + ".part");
    std::string text = message.render();
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        if (!out)
            return sendFailed(fmt::format("Cannot write into the outbox {}: {}", outbox->string(), std::strerror(errno)));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(scratch, ec);
            return sendFailed(fmt::format("Cannot write the message {}", scratch.string()));
        }
    }
    std::filesystem::rename(scratch, path, ec);
    if (ec) {
        auto error = sendFailed(fmt::format("Cannot place the message {} in the outbox: {}", name, ec.message()));
        std::filesystem::remove(scratch, ec);
        return error;
    }
    return path;
}

}
