/*
 * Runs a loopback HTTP server on its own thread for tests. The constructor binds to a port the
 * kernel chooses and starts the accept loop, each request's body is stored under the lock, and the
 * destructor stops the loop. The test thread sets the status and reads the bodies while the server
 * thread answers, so the shared fields are atomic or guarded.
 */
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

// An HTTP server on 127.0.0.1 for tests: it records each request's body and answers every
// request with the status in force, one connection at a time.
class LocalHTTPServer {
public:
    LocalHTTPServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname then reads back for url().
        address.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~LocalHTTPServer()
    {
        // Shutting the socket down makes the blocked accept return an error, so serve returns and
        // join can finish.
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }

    std::string url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", m_port, path); }
    void setStatus(int status) { m_status = status; }

    std::vector<std::string> bodies() const
    {
        std::lock_guard guard(m_lock);
        return m_bodies;
    }

private:
    void serve()
    {
        while (!m_stopping) {
            int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                return;
            handle(connection);
            ::close(connection);
        }
    }

    void handle(int connection)
    {
        std::string request;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        std::size_t contentLength = 0;
        while (true) {
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(n));
            if (headerEnd == std::string::npos) {
                headerEnd = request.find("\r\n\r\n");
                if (headerEnd == std::string::npos)
                    continue;
                // 15 is the length of "Content-Length:", and stoul skips the space after it.
                auto at = request.find("Content-Length:");
                if (at != std::string::npos && at < headerEnd)
                    contentLength = std::stoul(request.substr(at + 15));
            }
            // The request is complete once the whole body is in. If the blank line starts at
            // offset 100 and the length is 30, the body starts at 104 and 134 bytes are needed.
            if (request.size() >= headerEnd + 4 + contentLength)
                break;
        }
        {
            std::lock_guard guard(m_lock);
            // The body is recorded before the reply is sent, so a test polling bodies() can see it
            // before the client has its status.
            m_bodies.push_back(request.substr(headerEnd + 4, contentLength));
        }
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test
        // process.
        std::string response = fmt::format("HTTP/1.1 {} Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", m_status.load());
        ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_status { 200 };
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_lock;
    std::vector<std::string> m_bodies; // guarded by m_lock
    std::thread m_thread;
};
