#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "support/LoopbackSockets.h"

namespace ostrel_test {

// A loopback TCP relay in front of a server that holds back one chosen connection (counted from 1) until release()
// is called, so that a request can be kept in flight for as long as a test needs.
class HoldingRelay {
public:
    HoldingRelay(int targetPort, int heldConnection) : targetPort(targetPort), heldConnection(heldConnection) {
        listener = listenOnLoopback(boundPort);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    ~HoldingRelay() {
        release();
        ::shutdown(listener, SHUT_RDWR);
        acceptor.join();
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (int fd : sockets) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        for (std::thread& pump : pumps) {
            pump.join();
        }
        for (int fd : sockets) {
            ::close(fd);
        }
        ::close(listener);
    }

    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    int port() const { return boundPort; }

    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        releasedChanged.notify_all();
    }

    // Waits until the connection to hold has come in; false when it has not within the limit.
    bool waitUntilHeld(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return heldChanged.wait_for(lock, limit, [this] { return heldArrived; });
    }

    // Bytes the server sent back on the held connection; counted before they are passed on to the client.
    std::size_t bytesBackOnHeldConnection() const { return heldBytesBack.load(); }

private:
    void acceptLoop() {
        for (int count = 1;; ++count) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            sockets.push_back(client);
            if (count == heldConnection) {
                heldArrived = true;
                heldChanged.notify_all();
            }
            // The held connection waits on a thread of its own, so that later connections pass meanwhile.
            pumps.emplace_back([this, client, held = count == heldConnection] { relay(client, held); });
        }
    }

    void relay(int client, bool held) {
        if (held) {
            std::unique_lock<std::mutex> lock(mutex);
            releasedChanged.wait(lock, [this] { return released; });
        }
        const int server = connectToLoopback(targetPort);
        if (server < 0) {
            ::shutdown(client, SHUT_RDWR);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            sockets.push_back(server);
        }
        std::thread back([this, client, server, held] { pump(server, client, held ? &heldBytesBack : nullptr); });
        pump(client, server, nullptr);
        back.join();
    }

    static void pump(int from, int to, std::atomic<std::size_t>* counter) {
        char buffer[16384];
        for (;;) {
            ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            if (counter != nullptr) {
                *counter += static_cast<std::size_t>(got);
            }
            if (::send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) {
                break;
            }
        }
        ::shutdown(to, SHUT_WR);
    }

    int targetPort;
    int heldConnection;
    int listener = -1;
    int boundPort = 0;
    std::thread acceptor;
    std::mutex mutex;
    std::condition_variable releasedChanged;
    bool released = false;
    std::condition_variable heldChanged;
    bool heldArrived = false;
    std::vector<int> sockets;
    std::vector<std::thread> pumps;
    std::atomic<std::size_t> heldBytesBack{0};
};

} // namespace ostrel_test
