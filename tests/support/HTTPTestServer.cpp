#include "support/HTTPTestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <fcntl.h>
#include <fmt/format.h>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fixtures {

namespace {

// The generated body repeats every kPatternPeriod bytes: a prime, so no power-of-two block
// lines up with it.
constexpr std::size_t kPatternPeriod = 65521;
constexpr std::size_t kMaximumHeadSize = 64 * 1024;
constexpr std::size_t kChunkSize = 16 * 1024;
constexpr int kStallPollMilliseconds = 20;

// Twice the period, so that a whole period can be sent from any offset in one piece.
const std::array<std::uint8_t, 2 * kPatternPeriod>& pattern()
{
    static const auto bytes = [] {
        auto made = std::make_unique<std::array<std::uint8_t, 2 * kPatternPeriod>>();
        std::uint32_t x = 2463534242u;
        for (std::size_t i = 0; i < kPatternPeriod; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            (*made)[i] = static_cast<std::uint8_t>(x >> 24);
            (*made)[i + kPatternPeriod] = (*made)[i];
        }
        return made;
    }();
    return *bytes;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Sends all of it; false when the peer has gone (or the server cut the connection).
bool sendAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool sendText(int fd, std::string_view text)
{
    return sendAll(fd, text.data(), text.size());
}

struct Route {
    HTTPResponse response;
    bool released = false;
};

std::optional<HTTPRequest> parseHead(std::string_view head)
{
    HTTPRequest request;
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace == std::string_view::npos ? 0 : firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos)
        return std::nullopt;
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    request.path = request.target.substr(0, request.target.find('?'));
    std::size_t position = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        auto end = head.find("\r\n", position);
        if (end == std::string_view::npos)
            end = head.size();
        const std::string_view line = head.substr(position, end - position);
        position = end + 2;
        const auto colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos)
            continue;
        request.headers.emplace_back(
            std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    }
    return request;
}

}

HTTPResponse HTTPResponse::text(std::string body, std::string contentType, int status)
{
    HTTPResponse response;
    response.status = status;
    response.contentType = std::move(contentType);
    response.body = std::move(body);
    return response;
}

HTTPResponse HTTPResponse::generated(std::uint64_t length, std::string contentType)
{
    HTTPResponse response;
    response.contentType = std::move(contentType);
    response.generatedLength = length;
    return response;
}

HTTPResponse HTTPResponse::redirect(std::string location, int status)
{
    HTTPResponse response = text("Moved\n", "text/plain; charset=utf-8", status);
    response.headers.emplace_back("Location", std::move(location));
    return response;
}

std::optional<std::string> HTTPRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

struct HTTPTestServer::State {
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> finished { false };
    };

    int listenFd = -1;
    int wakePipe[2] = { -1, -1 };
    int port = 0;
    std::atomic<bool> stopping { false };
    std::thread acceptThread;

    mutable std::mutex lock;
    std::map<std::string, Route, std::less<>> routes; // guarded by lock
    std::map<std::string, HTTPRequest, std::less<>> lastRequests; // guarded by lock
    std::map<std::string, std::size_t, std::less<>> requestCounts; // guarded by lock
    std::list<Connection>
        connections; // guarded by lock; each entry is written by its own thread only through `finished`

    void acceptLoop();
    void reapFinishedConnections();
    void serve(int fd);
    std::optional<HTTPRequest> readRequest(int fd);
    bool sendResponse(int fd, const HTTPRequest& request);
    bool sendBody(int fd, const HTTPResponse& response, std::uint64_t from, std::uint64_t to);
    // Waits while the route stays stalled; false when the client left or the server stops.
    bool waitWhileStalled(int fd, const std::string& path);
};

HTTPTestServer::HTTPTestServer()
    : m_state(std::make_shared<State>())
{
    auto& state = *m_state;
    state.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state.listenFd < 0 || ::pipe2(state.wakePipe, O_CLOEXEC) != 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(state.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(state.listenFd, 64) != 0
        || ::getsockname(state.listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    state.port = ntohs(address.sin_port);
    state.acceptThread = std::thread([&state] { state.acceptLoop(); });
}

HTTPTestServer::~HTTPTestServer()
{
    auto& state = *m_state;
    state.stopping = true;
    if (state.wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(state.wakePipe[1], &byte, 1);
    }
    if (state.acceptThread.joinable())
        state.acceptThread.join();
    {
        std::lock_guard guard(state.lock);
        for (auto& connection : state.connections)
            ::shutdown(connection.fd, SHUT_RDWR);
    }
    // No new connection can appear now: only the accept thread added them.
    for (auto& connection : state.connections) {
        if (connection.thread.joinable())
            connection.thread.join();
    }
    for (const int fd : { state.listenFd, state.wakePipe[0], state.wakePipe[1] }) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HTTPTestServer::isListening() const
{
    return m_state->port != 0;
}

int HTTPTestServer::port() const
{
    return m_state->port;
}

std::string HTTPTestServer::URLForPath(std::string_view path) const
{
    return fmt::format("http://127.0.0.1:{}{}", m_state->port, path);
}

void HTTPTestServer::route(std::string path, HTTPResponse response)
{
    std::lock_guard guard(m_state->lock);
    m_state->routes[std::move(path)] = Route { std::move(response), false };
}

void HTTPTestServer::release(std::string_view path)
{
    std::lock_guard guard(m_state->lock);
    if (auto it = m_state->routes.find(path); it != m_state->routes.end())
        it->second.released = true;
}

std::optional<HTTPRequest> HTTPTestServer::lastRequest(std::string_view path) const
{
    std::lock_guard guard(m_state->lock);
    if (auto it = m_state->lastRequests.find(path); it != m_state->lastRequests.end())
        return it->second;
    return std::nullopt;
}

std::size_t HTTPTestServer::requestCount(std::string_view path) const
{
    std::lock_guard guard(m_state->lock);
    auto it = m_state->requestCounts.find(path);
    return it == m_state->requestCounts.end() ? 0 : it->second;
}

std::uint8_t HTTPTestServer::generatedByte(std::uint64_t offset)
{
    return pattern()[offset % kPatternPeriod];
}

std::string HTTPTestServer::generatedBody(std::uint64_t length)
{
    std::string body(length, '\0');
    for (std::uint64_t i = 0; i < length; ++i)
        body[i] = static_cast<char>(generatedByte(i));
    return body;
}

void HTTPTestServer::State::acceptLoop()
{
    while (!stopping) {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (stopping)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        reapFinishedConnections();
        std::lock_guard guard(lock);
        auto& connection = connections.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] {
            serve(connection.fd);
            connection.finished = true;
        });
    }
}

void HTTPTestServer::State::reapFinishedConnections()
{
    std::list<Connection> finished;
    {
        std::lock_guard guard(lock);
        for (auto it = connections.begin(); it != connections.end();) {
            auto next = std::next(it);
            if (it->finished)
                finished.splice(finished.end(), connections, it);
            it = next;
        }
    }
    for (auto& connection : finished)
        connection.thread.join();
}

void HTTPTestServer::State::serve(int fd)
{
    if (auto request = readRequest(fd)) {
        {
            std::lock_guard guard(lock);
            lastRequests[request->path] = *request;
            ++requestCounts[request->path];
        }
        if (sendResponse(fd, *request))
            ::shutdown(fd, SHUT_WR);
    }
    // Closed here, under the lock, so the destructor never cuts a descriptor number that has
    // since been given to someone else.
    std::lock_guard guard(lock);
    ::close(fd);
    for (auto& connection : connections) {
        if (connection.fd == fd)
            connection.fd = -1;
    }
}

std::optional<HTTPRequest> HTTPTestServer::State::readRequest(int fd)
{
    std::string received;
    std::size_t headEnd = std::string::npos;
    char buffer[4096];
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (received.size() > kMaximumHeadSize)
            return std::nullopt;
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    auto request = parseHead(std::string_view(received).substr(0, headEnd));
    if (!request)
        return std::nullopt;
    request->body = received.substr(headEnd + 4);
    std::size_t contentLength = 0;
    if (auto length = request->header("Content-Length")) {
        std::from_chars(length->data(), length->data() + length->size(), contentLength);
    }
    while (request->body.size() < contentLength) {
        const ssize_t count
            = ::recv(fd, buffer, std::min(sizeof buffer, contentLength - request->body.size()), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        request->body.append(buffer, static_cast<std::size_t>(count));
    }
    return request;
}

bool HTTPTestServer::State::sendResponse(int fd, const HTTPRequest& request)
{
    Route route;
    {
        std::lock_guard guard(lock);
        if (auto it = routes.find(request.path); it != routes.end())
            route = it->second;
        else
            route.response = HTTPResponse::text("Not Found\n", "text/plain; charset=utf-8", 404);
    }
    const HTTPResponse& response = route.response;
    const std::uint64_t length = response.generatedLength.value_or(response.body.size());

    std::string head = fmt::format("HTTP/1.1 {} {}\r\n", response.status, reasonPhrase(response.status));
    if (!response.contentType.empty())
        head += fmt::format("Content-Type: {}\r\n", response.contentType);
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += fmt::format("Content-Length: {}\r\n", length);
    for (const auto& [name, value] : response.headers)
        head += fmt::format("{}: {}\r\n", name, value);
    head += "Connection: close\r\n\r\n";
    if (!sendText(fd, head))
        return false;
    if (request.method == "HEAD")
        return true;

    std::uint64_t sent = 0;
    if (response.stallAfter && !route.released) {
        sent = std::min(*response.stallAfter, length);
        if (!sendBody(fd, response, 0, sent) || !waitWhileStalled(fd, request.path))
            return false;
    }
    if (!sendBody(fd, response, sent, length))
        return false;
    return !response.chunked || sendText(fd, "0\r\n\r\n");
}

bool HTTPTestServer::State::sendBody(
    int fd, const HTTPResponse& response, std::uint64_t from, std::uint64_t to)
{
    while (from < to) {
        const char* data = nullptr;
        std::size_t size = 0;
        if (response.generatedLength) {
            const std::size_t start = from % kPatternPeriod;
            data = reinterpret_cast<const char*>(pattern().data() + start);
            size = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, kPatternPeriod));
        } else {
            data = response.body.data() + from;
            size = static_cast<std::size_t>(to - from);
        }
        if (response.chunked) {
            size = std::min(size, kChunkSize);
            if (!sendText(fd, fmt::format("{:x}\r\n", size)) || !sendAll(fd, data, size)
                || !sendText(fd, "\r\n"))
                return false;
        } else if (!sendAll(fd, data, size)) {
            return false;
        }
        from += size;
    }
    return true;
}

bool HTTPTestServer::State::waitWhileStalled(int fd, const std::string& path)
{
    while (!stopping) {
        {
            std::lock_guard guard(lock);
            if (auto it = routes.find(path); it == routes.end() || it->second.released)
                return true;
        }
        pollfd peer { fd, POLLIN, 0 };
        if (::poll(&peer, 1, kStallPollMilliseconds) > 0) {
            char byte;
            if (::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0)
                return false; // the client left (or the server cut the connection)
        }
    }
    return false;
}

ClosedPort::ClosedPort()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

std::string ClosedPort::URLForPath(std::string_view path) const
{
    return fmt::format("http://127.0.0.1:{}{}", m_port, path);
}

}
