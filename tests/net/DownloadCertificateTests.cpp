#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/OutputStream.h"
#include "platform/net/DownloadOperation.h"
#include "platform/net/URLError.h"
#include "support/MainLoopFixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using net::DownloadOperation;

// A TLS server on 127.0.0.1 whose certificate, made for 127.0.0.1, is signed by nobody but
// itself: a client that checks certificates ends the handshake. It answers nothing else.
class SelfSignedTLSServer {
public:
    SelfSignedTLSServer()
    {
        m_key.reset(EVP_EC_gen("P-256"));
        m_certificate.reset(X509_new());
        if (!m_key || !m_certificate)
            return;
        X509* certificate = m_certificate.get();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, m_key.get());
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        if (!X509_sign(certificate, m_key.get(), EVP_sha256()))
            return;
        m_context.reset(SSL_CTX_new(TLS_server_method()));
        if (!m_context || SSL_CTX_use_certificate(m_context.get(), certificate) != 1
            || SSL_CTX_use_PrivateKey(m_context.get(), m_key.get()) != 1)
            return;

        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~SelfSignedTLSServer()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    int port() const { return m_port; }
    int handshakesTried() const { return m_handshakes; }

private:
    void serve()
    {
        while (!m_stopping) {
            pollfd listener { m_listener, POLLIN, 0 };
            if (::poll(&listener, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            SSL* connection = SSL_new(m_context.get());
            SSL_set_fd(connection, fd);
            ++m_handshakes;
            SSL_accept(connection); // the client gives up on the certificate
            SSL_free(connection);
            ERR_clear_error();
            ::close(fd);
        }
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key { nullptr, EVP_PKEY_free };
    std::unique_ptr<X509, decltype(&X509_free)> m_certificate { nullptr, X509_free };
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> m_context { nullptr, SSL_CTX_free };
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_handshakes { 0 };
    std::thread m_thread;
};

using DownloadCertificateTest = MainLoopFixture;

TEST_F(DownloadCertificateTest, AServerWhoseCertificateNobodyVouchesForIsRefused)
{
    SelfSignedTLSServer server;
    ASSERT_NE(server.port(), 0);
    ASSERT_TRUE(ns::DeviceRoot::createStandardFolders());
    auto url = ns::URL::URLWithString(fmt::format("https://127.0.0.1:{}/song.mp3", server.port()));
    auto operation = DownloadOperation::initWithRequest(net::URLRequest::requestWithURL(url));
    operation->setOutputStream(
        ns::OutputStream::outputStreamToFileAtPath("/var/mobile/Downloads/song.mp3", false));
    std::optional<ns::Error> failure;
    bool succeeded = false;
    operation->setCompletionBlockWithSuccessFailure([&](const auto&, const auto&) { succeeded = true; },
        [&](const auto&, const ns::Error& error) { failure = error; });
    operation->start();
    ASSERT_TRUE(runUntil([&] { return succeeded || failure; }));

    EXPECT_FALSE(succeeded);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, net::NSURLErrorServerCertificateUntrusted) << failure->description();
    EXPECT_EQ(failure->localizedDescription(), "The certificate for this server is invalid.");
    EXPECT_GE(server.handshakesTried(), 1) << "the refusal came from the handshake";
    EXPECT_TRUE(std::filesystem::is_empty(*ns::DeviceRoot::hostPath("/var/mobile/Downloads")));
}

}
