#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

// The connections of a client's requests in flight, so that another thread can end them at once: a request to a
// service that has stopped answering would otherwise hold its thread until its time-outs run out. Each request
// keeps a duplicate of its socket's descriptor while it runs, so that ending it never reaches a descriptor the
// system has since given to something else. Thread-safe.
class RequestsInFlight {
public:
    // One request, from before it connects until its connection is closed.
    class Request {
    public:
        explicit Request(RequestsInFlight& requests);
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        // True when the requests were ended before this one began: it must not be sent.
        bool refused() const { return id == 0; }
        // Called with the request's socket once it has been made, before it connects.
        void connected(int socket);

    private:
        RequestsInFlight& requests;
        std::uint64_t id;
    };

    RequestsInFlight() = default;
    ~RequestsInFlight();
    RequestsInFlight(const RequestsInFlight&) = delete;
    RequestsInFlight& operator=(const RequestsInFlight&) = delete;

    // Shuts down the connection of every request in flight, so that each fails at once as one that got no reply,
    // and refuses every request after it. Returns once no request is in flight any more.
    void endAll();
    bool ended() const;

private:
    std::uint64_t enter();
    void connected(std::uint64_t id, int socket);
    void leave(std::uint64_t id);

    mutable std::mutex mutex;
    std::condition_variable left;
    bool endedAll = false;
    std::uint64_t nextId = 1;
    // Request id to its duplicate descriptor; -1 until the request has a socket.
    std::map<std::uint64_t, int> sockets;
};
