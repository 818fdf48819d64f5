#include "compile/service/RequestsInFlight.h"

#include <chrono>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

RequestsInFlight::Request::Request(RequestsInFlight& requests) : requests(requests), id(requests.enter()) {}

RequestsInFlight::Request::~Request() {
    if (id != 0) {
        requests.leave(id);
    }
}

void RequestsInFlight::Request::connected(int socket) {
    if (id != 0) {
        requests.connected(id, socket);
    }
}

RequestsInFlight::~RequestsInFlight() {
    for (const auto& [id, socket] : sockets) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

std::uint64_t RequestsInFlight::enter() {
    std::lock_guard<std::mutex> lock(mutex);
    if (endedAll) {
        return 0;
    }
    const std::uint64_t id = nextId++;
    sockets.emplace(id, -1);
    return id;
}

void RequestsInFlight::connected(std::uint64_t id, int socket) {
    // The duplicate keeps the connection reachable from here for as long as the request runs: the client closes
    // its own descriptor when it pleases.
    const int duplicate = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = sockets.find(id);
    if (found == sockets.end()) {
        if (duplicate >= 0) {
            ::close(duplicate);
        }
        return;
    }
    // A client that tries the host's next address makes a new socket for it.
    if (found->second >= 0) {
        ::close(found->second);
    }
    found->second = duplicate;
    if (endedAll && duplicate >= 0) {
        ::shutdown(duplicate, SHUT_RDWR);
    }
}

void RequestsInFlight::leave(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = sockets.find(id);
    if (found == sockets.end()) {
        return;
    }
    if (found->second >= 0) {
        ::close(found->second);
    }
    sockets.erase(found);
    left.notify_all();
}

void RequestsInFlight::endAll() {
    std::unique_lock<std::mutex> lock(mutex);
    endedAll = true;
    while (!sockets.empty()) {
        // A shut-down connection wakes its reader and its connect at once. A request that has no socket yet gets
        // one shut down as it is made; going round again covers one whose socket came just after this pass.
        for (const auto& [id, socket] : sockets) {
            if (socket >= 0) {
                ::shutdown(socket, SHUT_RDWR);
            }
        }
        left.wait_for(lock, std::chrono::milliseconds(20));
    }
}

bool RequestsInFlight::ended() const {
    std::lock_guard<std::mutex> lock(mutex);
    return endedAll;
}
