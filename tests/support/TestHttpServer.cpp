/*
 * Serves routed responses over HTTP on the loopback interface, with faults that a test plans:
 * drops, stalls, holds, cut bodies and wrong ranges. One thread accepts connections and starts a
 * worker for each, which reads one request, copies the route's response under the mutex, sends it
 * with the mutex free and closes the connection. Faults that happen once are taken out of the
 * stored route, so a later request for the path meets what is left. The mutex guards the routes,
 * the request log, the counters and the client list, which the workers share with the test's
 * thread.
 */
#include "TestHttpServer.h"

#include "TestSockets.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace testsupport {

namespace {

// Sends may take fewer bytes than offered, so this goes on from where the last one ended. Steps of
// at most 1 MiB keep the length within an int. False means that the connection is gone.
bool SendAll(SocketId socket, const char *data, qint64 size)
{
    while (size > 0) {
        const int step = static_cast<int>(std::min<qint64>(size, 1 << 20));
        const auto sent = ::send(socket, data, step, SendFlags);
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
    // With 0 ms the deadline has already come, and no sleep follows.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Reads byte by byte up to the blank line, so nothing after the head is consumed. A connection
// that ends earlier gives an empty head; one of 65536 bytes is returned as it stands.
QByteArray ReadHead(SocketId socket)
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

// "bytes=a-b" or "bytes=a-": first and last (-1: to the end); false when absent.
bool RequestedRange(const QByteArray &head, qint64 &first, qint64 &last)
{
    for (const QByteArray &line : head.split('\n')) {
        if (!line.toLower().startsWith("range: bytes="))
            continue;
        // The prefix matched above is 13 characters long. "Range: bytes=100-199" gives 100 and
        // 199, "Range: bytes=100-" gives 100 and -1.
        const QByteArray bounds = line.mid(13).trimmed();
        const qsizetype dash = bounds.indexOf('-');
        first = bounds.left(dash).toLongLong();
        last = bounds.mid(dash + 1).isEmpty() ? -1 : bounds.mid(dash + 1).toLongLong();
        return true;
    }
    return false;
}

const char *ReasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 403:
        return "Forbidden";
    case 410:
        return "Gone";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    // A status without a phrase of its own still gets a word, which completes the status line.
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer()
{
    if (!StartSockets())
        throw std::runtime_error("test server has no sockets");
    listener_ = static_cast<SocketId>(::socket(AF_INET, SOCK_STREAM, 0));
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&yes), sizeof yes);
    // The port stays 0, so the system picks a free one, and getsockname tells which. Servers of
    // several tests can thus run side by side.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses the listening socket at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The order matters. The flag ends the loops and pauses, and closing the listener wakes the
// acceptor; once that is joined, no client or worker can be added. Shutting the clients down then
// wakes workers blocked in a read or a send. The workers are joined with the mutex free, because
// each needs it to finish.
TestHttpServer::~TestHttpServer()
{
    stopping_ = true;
    ::shutdown(listener_, ShutdownBoth);
    CloseSocket(listener_);
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (SocketId client : clients_)
            ::shutdown(client, ShutdownBoth);
    }
    for (std::thread &worker : workers_)
        worker.join();
}

// Replaces the whole response, along with what earlier requests had used up of it. A request
// already being served keeps its own copy; the path's request count goes on.
void TestHttpServer::Route(const QString &path, const Response &response)
{
    std::lock_guard lock(mutex_);
    routes_[path] = response;
}

QString TestHttpServer::Url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

// As a proxy the server gets requests for any host, and Serve looks them up by path alone.
QString TestHttpServer::ProxyAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<QByteArray> TestHttpServer::RequestsFor(const QString &path) const
{
    std::lock_guard lock(mutex_);
    QList<QByteArray> found;
    for (const QByteArray &request : requests_) {
        QByteArray target = request.split(' ').value(1);
        if (target.startsWith("http://"))
            target = target.mid(target.indexOf('/', 7));
        if (target == path.toUtf8())
            found << request;
    }
    return found;
}

QList<QByteArray> TestHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// The second term keeps the pattern from repeating every 256 bytes: offset 0 gives 0 but offset
// 256 gives 1, so data shifted by 256 bytes is noticed.
char TestHttpServer::GeneratedByte(qint64 offset)
{
    return static_cast<char>((offset * 7 + offset / 251) & 0xFF);
}

void TestHttpServer::AcceptLoop()
{
    while (!stopping_) {
        const auto client = static_cast<SocketId>(::accept(listener_, nullptr, nullptr));
        if (client < 0)
            return;
        // The client is listed before its worker starts, so the worker finds it there when it
        // removes it.
        std::lock_guard lock(mutex_);
        clients_.push_back(client);
        workers_.emplace_back([this, client] { Serve(client); });
    }
}

void TestHttpServer::Serve(SocketId client)
{
    const QByteArray head = ReadHead(client);
    QByteArray target = head.split(' ').value(1);
    if (target.startsWith("http://")) // absolute form, as sent to a proxy
        target = target.mid(target.indexOf('/', 7));
    Response response;
    bool found = false;
    int firstStatus = 0;
    QList<qint64> drops, stalls, holds;
    qint64 wrongStart = 0;
    qsizetype requestNumber = 0;
    {
        std::lock_guard lock(mutex_);
        requests_ << head;
        const QString path = QString::fromUtf8(target);
        // Counts from 1 for each path. A held request compares its own number with the count to
        // see that another has come.
        requestNumber = ++requestCounts_[path];
        found = routes_.contains(path);
        if (found) {
            Response &stored = routes_[path];
            response = stored;
            // What happens once is used up by this request.
            if (!stored.firstStatuses.isEmpty())
                firstStatus = stored.firstStatuses.takeFirst();
            drops = stored.dropAt;
            stalls = stored.stallAt;
            // A hold is the next request's alone, that one waits for another.
            holds = std::exchange(stored.holdAt, {});
            wrongStart = stored.wrongRangeStartBy;
        }
    }
    if (!found) {
        response.status = 404;
        response.body = "no such page";
    }
    // A one-time status sends its own body and headers and ignores a range. The drops and stalls
    // are cleared only in this copy, so they remain in the route for a later request.
    if (firstStatus != 0) {
        response.status = firstStatus;
        response.body = response.firstBody;
        response.generatedSize = -1;
        response.extraHeaders = response.firstHeaders;
        response.ranges = false;
        drops.clear();
        stalls.clear();
        holds.clear();
    }

    // The request is logged by now, so a test can see it while the headers are still held back.
    Pause(response.stallBeforeHeadersMs, stopping_);
    const qint64 size = response.generatedSize >= 0 ? response.generatedSize : response.body.size();
    qint64 first = 0, last = -1;
    qint64 offset = 0, end = size;
    QByteArray reply;
    if (response.ranges && RequestedRange(head, first, last)) {
        // Nothing lies at or after the size, so with an empty body every range ends here.
        if (first >= size) {
            reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(size)
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            SendAll(client, reply.constData(), reply.size());
            ::shutdown(client, ShutdownBoth);
            std::lock_guard lock(mutex_);
            CloseSocket(client);
            std::erase(clients_, client);
            return;
        }
        offset = first;
        // The last byte of a range is inclusive, the end here exclusive. Bytes 100-199 of a
        // 150-byte body give an end of 150, announced as "100-149/150" with a length of 50.
        end = last < 0 ? size : std::min(size, last + 1);
        if (wrongStart != 0) {
            std::lock_guard lock(mutex_);
            routes_[QString::fromUtf8(target)].wrongRangeStartBy = 0;
        }
        // A wrong start changes only the number announced; the bytes sent still begin at the
        // offset asked for.
        reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(offset + wrongStart) + '-'
            + QByteArray::number(end - 1) + '/' + QByteArray::number(size)
            + "\r\nContent-Length: " + QByteArray::number(response.emptyRangeBodies ? 0 : end - offset) + "\r\n";
        if (response.emptyRangeBodies)
            end = offset;
    } else {
        // Only one kind of framing is announced. With none of them, the end of the connection ends
        // the body.
        reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonOf(response.status) + "\r\n";
        if (!response.contentLengthOverride.isEmpty())
            reply += "Content-Length: " + response.contentLengthOverride + "\r\n";
        else if (response.chunked)
            reply += "Transfer-Encoding: chunked\r\n";
        else if (response.sendContentLength)
            reply += "Content-Length: " + QByteArray::number(size) + "\r\n";
    }
    for (const QByteArray &header : response.extraHeaders)
        reply += header + "\r\n";
    reply += "Connection: close\r\n\r\n";
    bool open = SendAll(client, reply.constData(), reply.size());
    // A range is sent with its length, never in chunks.
    if (reply.startsWith("HTTP/1.1 206"))
        response.chunked = false;
    // A drop or stall within this span happens here, once.
    qint64 dropHere = -1, stallHere = -1, holdHere = -1;
    // The point must lie strictly inside the span, so a request that resumes exactly at a drop is
    // not dropped there again.
    for (qint64 at : drops) {
        if (at > offset && at < end) {
            dropHere = at;
            break;
        }
    }
    for (qint64 at : stalls) {
        if (at > offset && at < end) {
            stallHere = at;
            break;
        }
    }
    for (qint64 at : holds) {
        if (at > offset && at < end) {
            holdHere = at;
            break;
        }
    }
    // The headers have announced the full length already, so the client sees a body that falls
    // short.
    if (dropHere >= 0)
        end = dropHere;
    // A drop or stall is used up only once the bytes before it went out.
    const auto useUp = [this, &target](QList<qint64> Response::*list, qint64 at) {
        std::lock_guard lock(mutex_);
        (routes_[QString::fromUtf8(target)].*list).removeOne(at);
    };
    std::vector<qint64> pieces = response.pieces;
    if (pieces.empty())
        pieces.push_back(size);
    QByteArray buffer;
    const qint64 bodyStart = offset;
    // Holds the sum of the pieces already passed, which is where the current piece starts. With
    // pieces of 4 and an offset of 5 it becomes 4, and the step ends at 8.
    qint64 pieceEnd = 0;
    std::size_t piece = 0;
    while (open && offset < end && !stopping_) {
        // The piece boundaries count from the stream's start.
        while (piece < pieces.size() && pieceEnd + pieces[piece] <= offset)
            pieceEnd += pieces[piece++];
        qint64 stepEnd = piece < pieces.size() ? std::min(end, pieceEnd + pieces[piece]) : end;
        // Counted from the start of the stream, not of the range: a range that begins at or after
        // the cut gets no body.
        if (response.cutAfterBytes >= 0)
            stepEnd = std::min(stepEnd, response.cutAfterBytes);
        if (stallHere > offset)
            stepEnd = std::min(stepEnd, stallHere);
        if (holdHere > offset)
            stepEnd = std::min(stepEnd, holdHere);
        while (open && offset < stepEnd && !stopping_) {
            const qint64 step = std::min<qint64>(64 * 1024, stepEnd - offset);
            // Each step is a chunk of its own, its size in hexadecimal: 65536 bytes are announced
            // as "10000".
            if (response.chunked) {
                const QByteArray chunkHead = QByteArray::number(step, 16) + "\r\n";
                open = SendAll(client, chunkHead.constData(), chunkHead.size());
            }
            if (response.generatedSize >= 0) {
                buffer.resize(step);
                for (qint64 i = 0; i < step; ++i)
                    buffer[i] = GeneratedByte(offset + i);
                open = open && SendAll(client, buffer.constData(), step);
            } else {
                open = open && SendAll(client, response.body.constData() + offset, step);
            }
            if (response.chunked && open)
                open = SendAll(client, "\r\n", 2);
            offset += step;
        }
        if (response.cutAfterBytes >= 0 && offset >= response.cutAfterBytes)
            break;
        if (open && offset == dropHere) {
            // This locks the mutex itself, so it comes before the lock below.
            useUp(&Response::dropAt, dropHere);
            std::lock_guard lock(mutex_);
            // Changes the stored route, not this reply: later requests find a resource of another
            // size, or get the status for the next 1000 requests.
            Response &stored = routes_[QString::fromUtf8(target)];
            if (stored.sizeAfterDrop >= 0)
                stored.generatedSize = stored.sizeAfterDrop;
            if (stored.statusAfterDrop != 0)
                stored.firstStatuses = QList<int>(1000, stored.statusAfterDrop);
        }
        if (open && offset == stallHere) {
            useUp(&Response::stallAt, stallHere);
            Pause(response.stallMs, stopping_);
            stallHere = -1;
            continue;
        }
        if (open && offset == holdHere) {
            const QString path = QString::fromUtf8(target);
            // Locks only for each look, so that the awaited request can be counted. Just that
            // request or the server's stop ends the wait.
            const auto nextCame = [&] {
                std::lock_guard lock(mutex_);
                return requestCounts_.value(path) > requestNumber;
            };
            while (!stopping_ && !nextCame())
                Pause(5, stopping_);
            holdHere = -1;
            continue;
        }
        // Pauses only at a piece's boundary with more to send, so none follows the last byte.
        if (offset < end && piece < pieces.size() && offset == pieceEnd + pieces[piece])
            Pause(response.pauseBetweenPiecesMs, stopping_);
    }
    // A cut chunked body goes without its closing empty chunk, by which the client can tell that
    // it is incomplete.
    const bool cut =
        (response.cutAfterBytes >= 0 && offset >= response.cutAfterBytes && offset < size) || dropHere >= 0;
    if (response.chunked && open && !cut)
        SendAll(client, "0\r\n\r\n", 5);
    ::shutdown(client, ShutdownBoth);
    // Closing and removing the client under one lock keeps the destructor from shutting down a
    // socket number that is already closed.
    std::lock_guard lock(mutex_);
    bodyBytes_[QString::fromUtf8(target)] += offset - bodyStart;
    CloseSocket(client);
    std::erase(clients_, client);
}

// Sums over the path's requests, each added when it ends, so one still under way is not counted. A
// path never served gives 0.
qint64 TestHttpServer::BodyBytesFor(const QString &path) const
{
    std::lock_guard lock(mutex_);
    return bodyBytes_.value(path);
}

} // namespace testsupport
