#pragma once

// A build service that answers the token check and the submission as the real one does, but whose status poll
// replies with whatever a test hands it: for refusing replies too large to take in. Serves on a free loopback port
// with the certificate of a LocalBuildService, so that clients trust it through the same CA file.

#include "support/LocalBuildService.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace ostrel_test {

class HostileBuildService {
public:
    using PollReply = std::function<void(httplib::Response&)>;

    HostileBuildService(const LocalBuildService& certificates, PollReply pollReply)
        : server((certificates.dir / "server.pem").c_str(), (certificates.dir / "server-key.pem").c_str()) {
        server.Get("/check_id.php", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("OK", "text/plain");
        });
        server.Post("/put_request.php", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("OK", "text/plain");
        });
        server.Post("/get_result.php",
                    [pollReply](const httplib::Request&, httplib::Response& response) { pollReply(response); });
        boundPort = server.bind_to_any_port("127.0.0.1");
        if (boundPort <= 0) {
            throw std::runtime_error("hostile service: cannot listen on loopback");
        }
        thread = std::thread([this] {
            server.listen_after_bind();
            ended = true;
        });
        // stop() is ignored until the accept loop runs.
        while (!server.is_running() && !ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~HostileBuildService() {
        server.stop();
        thread.join();
    }

    HostileBuildService(const HostileBuildService&) = delete;
    HostileBuildService& operator=(const HostileBuildService&) = delete;

    std::string url() const { return "https://127.0.0.1:" + std::to_string(boundPort); }

private:
    httplib::SSLServer server;
    int boundPort = 0;
    std::atomic<bool> ended{false};
    std::thread thread;
};

// A gzip member that inflates to 1 + 258 × copies zero bytes, deflated by hand with the fixed Huffman codes: a
// literal 0, then copies of 258 bytes at distance 1 in 13 bits each, so it inflates about 160 times.
inline std::string gzipOfZeros(std::size_t copies) {
    std::string out{'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3}; // magic, deflate, no flags, no time, Unix
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t value, int length) { // least significant bit first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            out.push_back(static_cast<char>(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    auto code = [&](std::uint32_t value, int length) { // Huffman codes go most significant bit first
        for (int i = length - 1; i >= 0; --i) {
            put((value >> i) & 1, 1);
        }
    };
    put(1, 1);     // the final block
    put(1, 2);     // fixed Huffman codes
    code(0x30, 8); // literal 0
    for (std::size_t i = 0; i < copies; ++i) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    code(0, 7); // end of block
    if (count > 0) {
        out.push_back(static_cast<char>(bits & 0xff));
    }
    const std::uint64_t size = 1 + std::uint64_t{258} * copies;
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint64_t i = 0; i < size; ++i) {
        crc = table[crc & 0xff] ^ (crc >> 8); // every byte is zero
    }
    crc ^= 0xFFFFFFFFu;
    for (std::uint32_t word : {crc, static_cast<std::uint32_t>(size)}) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((word >> (8 * i)) & 0xff));
        }
    }
    return out;
}

} // namespace ostrel_test
