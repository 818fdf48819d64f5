#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/LoopbackSockets.h"

namespace ostrel_test {

// A loopback TCP relay standing for a TLS server's process in front of the server itself. kill() ends it as the
// death of that process would: every connection is reset and the port takes no new one. After holdReplies(),
// a request sent over a new connection reaches the server but its reply is held back for good, so that the client
// is waiting on the reply when the relay is killed.
class KillableRelay {
public:
    explicit KillableRelay(int targetPort) : targetPort(targetPort) {
        listener = listenOnLoopback(boundPort);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    ~KillableRelay() {
        kill();
        acceptor.join();
        for (std::thread& pump : pumps) {
            pump.join();
        }
        for (int fd : sockets) {
            ::close(fd);
        }
        ::close(listener);
    }

    KillableRelay(const KillableRelay&) = delete;
    KillableRelay& operator=(const KillableRelay&) = delete;

    int port() const { return boundPort; }

    void holdReplies() { holding = true; }

    // Waits until a request has reached the server and its reply is being held; false when none has in time.
    bool waitUntilAReplyIsHeld(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return heldReplies > 0; });
    }

    // Resets every connection (the client reads ECONNRESET) and closes the port.
    void kill() {
        std::lock_guard<std::mutex> lock(mutex);
        if (killed) {
            return;
        }
        killed = true;
        ::shutdown(listener, SHUT_RDWR);
        for (int fd : sockets) {
            // Disconnecting a connected socket resets the connection, and wakes the pump reading it, without closing
            // a descriptor that pump still uses.
            sockaddr unspecified{};
            unspecified.sa_family = AF_UNSPEC;
            ::connect(fd, &unspecified, sizeof unspecified);
        }
        changed.notify_all();
    }

private:
    // What the relay knows of one connection: whether the server's bytes still go through.
    struct Connection {
        bool holdAfterRequest = false;
        std::atomic<bool> replyHeld{false};
        // The client's TLS records: where the next header starts, and how many application records began.
        std::size_t recordLeft = 0;
        std::uint8_t header[5] = {};
        std::size_t headerHave = 0;
        int applicationRecords = 0;
    };

    void acceptLoop() {
        for (;;) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (killed) {
                ::close(client);
                return;
            }
            sockets.push_back(client);
            auto connection = std::make_shared<Connection>();
            connection->holdAfterRequest = holding.load();
            pumps.emplace_back([this, client, connection] { relay(client, connection); });
        }
    }

    void relay(int client, const std::shared_ptr<Connection>& connection) {
        const int server = connectToLoopback(targetPort);
        if (server < 0) {
            ::shutdown(client, SHUT_RDWR);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            sockets.push_back(server);
            if (killed) {
                ::shutdown(server, SHUT_RDWR);
                ::shutdown(client, SHUT_RDWR);
            }
        }
        std::thread back([this, client, server, connection] { pumpBack(server, client, *connection); });
        pumpForth(client, server, *connection);
        back.join();
    }

    // Client to server. In TLS 1.3 the client's first application record is its Finished message and the second
    // starts its request: from then on the server's bytes are held, before the request goes on to the server.
    void pumpForth(int from, int to, Connection& connection) {
        char buffer[16384];
        for (;;) {
            ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            if (connection.holdAfterRequest && !connection.replyHeld && startsRequest(connection, buffer, got)) {
                connection.replyHeld = true;
                std::lock_guard<std::mutex> lock(mutex);
                ++heldReplies;
                changed.notify_all();
            }
            if (::send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) {
                break;
            }
        }
        ::shutdown(to, SHUT_WR);
    }

    // Server to client, until the reply is held: then the server's bytes are read and dropped.
    void pumpBack(int from, int to, Connection& connection) {
        char buffer[16384];
        for (;;) {
            ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            if (connection.replyHeld) {
                continue;
            }
            if (::send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) {
                break;
            }
        }
        if (!connection.replyHeld) {
            ::shutdown(to, SHUT_WR);
        }
    }

    // Walks the client's record headers through a chunk; true when the chunk begins the second application record.
    static bool startsRequest(Connection& connection, const char* data, ssize_t size) {
        bool starts = false;
        for (ssize_t i = 0; i < size;) {
            if (connection.recordLeft > 0) {
                const std::size_t take = std::min(connection.recordLeft, static_cast<std::size_t>(size - i));
                connection.recordLeft -= take;
                i += static_cast<ssize_t>(take);
                continue;
            }
            connection.header[connection.headerHave++] = static_cast<std::uint8_t>(data[i++]);
            if (connection.headerHave < sizeof connection.header) {
                continue;
            }
            connection.headerHave = 0;
            connection.recordLeft =
                (static_cast<std::size_t>(connection.header[3]) << 8) | static_cast<std::size_t>(connection.header[4]);
            if (connection.header[0] == 0x17 && ++connection.applicationRecords == 2) {
                starts = true;
            }
        }
        return starts;
    }

    int targetPort;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> holding{false};
    std::thread acceptor;
    std::mutex mutex;
    std::condition_variable changed;
    bool killed = false;
    int heldReplies = 0;
    std::vector<int> sockets;
    std::vector<std::thread> pumps;
};

} // namespace ostrel_test
