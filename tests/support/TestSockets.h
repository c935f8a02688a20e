#pragma once

// The few socket calls the test server makes, the same on both systems.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace testsupport {

// A socket as the server keeps it; -1 when there is none.
using SocketId = std::intptr_t;

#ifdef _WIN32
inline constexpr int SendFlags = 0;
inline constexpr int ShutdownBoth = SD_BOTH;
inline void CloseSocket(SocketId socket)
{
    ::closesocket(static_cast<SOCKET>(socket));
}
// Winsock must be started once per process.
inline bool StartSockets()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
inline constexpr int SendFlags = MSG_NOSIGNAL;
inline constexpr int ShutdownBoth = SHUT_RDWR;
inline void CloseSocket(SocketId socket)
{
    ::close(static_cast<int>(socket));
}
inline bool StartSockets()
{
    return true;
}
#endif

} // namespace testsupport
