#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

bool SendAll(int socket, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Sleeps in small steps so that stopping the server is never held up.
void Pause(int milliseconds, const std::atomic<bool> &stopping)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

QByteArray ReadHead(int socket)
{
    QByteArray head;
    char c;
    while (!head.endsWith("\r\n\r\n") && head.size() < 65536) {
        if (::recv(socket, &c, 1, 0) != 1)
            return {};
        head += c;
    }
    return head;
}

const char *ReasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int client : clients_)
            ::shutdown(client, SHUT_RDWR);
    }
    for (std::thread &worker : workers_)
        worker.join();
}

void TestHttpServer::Route(const QString &path, const Response &response)
{
    std::lock_guard lock(mutex_);
    routes_[path] = response;
}

QString TestHttpServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

QString TestHttpServer::ProxyAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<QByteArray> TestHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

char TestHttpServer::GeneratedByte(qint64 offset)
{
    return static_cast<char>((offset * 7 + offset / 251) & 0xFF);
}

void TestHttpServer::AcceptLoop()
{
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        std::lock_guard lock(mutex_);
        clients_.push_back(client);
        workers_.emplace_back([this, client] { Serve(client); });
    }
}

void TestHttpServer::Serve(int client)
{
    const QByteArray head = ReadHead(client);
    QByteArray target = head.split(' ').value(1);
    if (target.startsWith("http://")) // absolute form, as sent to a proxy
        target = target.mid(target.indexOf('/', 7));
    Response response;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        requests_ << head;
        const QString path = QString::fromUtf8(target);
        found = routes_.contains(path);
        if (found)
            response = routes_.value(path);
    }
    if (!found) {
        response.status = 404;
        response.body = "no such page";
    }

    Pause(response.stallBeforeHeadersMs, stopping_);
    const qint64 size = response.generatedSize >= 0 ? response.generatedSize : response.body.size();
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonOf(response.status) + "\r\n";
    if (!response.contentLengthOverride.isEmpty())
        reply += "Content-Length: " + response.contentLengthOverride + "\r\n";
    else if (response.chunked)
        reply += "Transfer-Encoding: chunked\r\n";
    else if (response.sendContentLength)
        reply += "Content-Length: " + QByteArray::number(size) + "\r\n";
    for (const QByteArray &header : response.extraHeaders)
        reply += header + "\r\n";
    reply += "Connection: close\r\n\r\n";
    bool open = SendAll(client, reply.constData(), reply.size());

    std::vector<qint64> pieces = response.pieces;
    if (pieces.empty())
        pieces.push_back(size);
    qint64 offset = 0;
    QByteArray buffer;
    for (std::size_t piece = 0; open && piece < pieces.size() && offset < size; ++piece) {
        if (piece > 0)
            Pause(response.pauseBetweenPiecesMs, stopping_);
        qint64 end = std::min(size, offset + pieces[piece]);
        if (response.cutAfterBytes >= 0)
            end = std::min(end, response.cutAfterBytes);
        while (open && offset < end && !stopping_) {
            const qint64 step = std::min<qint64>(64 * 1024, end - offset);
            if (response.chunked) {
                const QByteArray chunkHead = QByteArray::number(step, 16) + "\r\n";
                open = SendAll(client, chunkHead.constData(), chunkHead.size());
            }
            if (response.generatedSize >= 0) {
                buffer.resize(step);
                for (qint64 i = 0; i < step; ++i)
                    buffer[i] = GeneratedByte(offset + i);
                open = SendAll(client, buffer.constData(), step);
            } else {
                open = SendAll(client, response.body.constData() + offset, step);
            }
            if (response.chunked && open)
                open = SendAll(client, "\r\n", 2);
            offset += step;
        }
        if (response.cutAfterBytes >= 0 && offset >= response.cutAfterBytes)
            break;
    }
    const bool cut = response.cutAfterBytes >= 0 && offset >= response.cutAfterBytes && offset < size;
    if (response.chunked && open && !cut)
        SendAll(client, "0\r\n\r\n", 5);
    ::shutdown(client, SHUT_RDWR);
    std::lock_guard lock(mutex_);
    ::close(client);
    std::erase(clients_, client);
}

} // namespace testsupport
