#pragma once

// The sockets of the tests' loopback relays: a port to listen on, and a connection on to the server behind.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace ostrel_test {

inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket listening on a free loopback port, which `port` is set to; throws when there is none.
inline int listenOnLoopback(int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) {
            ::close(listener);
        }
        throw std::runtime_error("relay: cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return listener;
}

// A socket connected to a loopback port; -1 when the connection was refused.
inline int connectToLoopback(int port) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target = loopbackAddress(port);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        if (server >= 0) {
            ::close(server);
        }
        return -1;
    }
    return server;
}

} // namespace ostrel_test
