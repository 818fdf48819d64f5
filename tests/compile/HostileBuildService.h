#pragma once

// A build service that answers the token check and the submission as the real one does, but whose status poll
// replies with whatever a test hands it: for refusing replies too large to take in. Serves on a free loopback port
// with the certificate of a LocalBuildService, so that clients trust it through the same CA file.

#include "support/LocalBuildService.h"

#include <httplib.h>

#include <algorithm>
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
        // However slowly a busy machine lets the client take in a large reply, the server goes on writing until the
        // client has it all or hangs up; it never gives up on a clock of its own.
        server.set_read_timeout(std::chrono::hours(1));
        server.set_write_timeout(std::chrono::hours(1));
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

// Replies with a body made before the poll arrives, written straight from its buffer: the reply starts as soon as the
// request is in, so the client's read timeout never runs while a large body is still being built or copied.
inline void replyWithPrepared(httplib::Response& response, std::shared_ptr<const std::string> body,
                              const std::string& contentEncoding = {}) {
    if (!contentEncoding.empty()) {
        response.set_header("Content-Encoding", contentEncoding);
    }
    const std::size_t size = body->size();
    response.set_content_provider(
        size, "application/octet-stream",
        [body = std::move(body)](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, std::min(length, body->size() - offset));
        });
}

// The CRC-32 (as gzip keeps it) of `size` zero bytes, in steps logarithmic in the size: a zero byte changes the CRC
// register linearly, so its operator is raised to the power `size` by squaring.
inline std::uint32_t crc32OfZeros(std::uint64_t size) {
    using Operator = std::array<std::uint32_t, 32>; // column i: the image of register bit i
    auto apply = [](const Operator& op, std::uint32_t value) {
        std::uint32_t result = 0;
        for (int i = 0; value != 0; ++i, value >>= 1) {
            result ^= (value & 1) != 0 ? op[static_cast<std::size_t>(i)] : 0;
        }
        return result;
    };
    Operator zeroByte{};
    for (int i = 0; i < 32; ++i) {
        std::uint32_t c = std::uint32_t{1} << i;
        for (int k = 0; k < 8; ++k) { // one byte of zeros through the reflected polynomial
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        zeroByte[static_cast<std::size_t>(i)] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (Operator power = zeroByte; size != 0; size >>= 1) {
        if ((size & 1) != 0) {
            crc = apply(power, crc);
        }
        Operator squared{};
        for (std::size_t i = 0; i < 32; ++i) {
            squared[i] = apply(power, power[i]);
        }
        power = squared;
    }
    return crc ^ 0xFFFFFFFFu;
}

// A gzip member that inflates to 1 + 258 × copies zero bytes, deflated by hand with the fixed Huffman codes: a
// literal 0, then copies of 258 bytes at distance 1 in 13 bits each, so it inflates about 160 times. Eight copies
// fill 13 whole bytes, so after the first eight the stream repeats those bytes.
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
    auto copy = [&] {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    };
    std::size_t done = 0;
    for (; done < copies && done < 16; ++done) {
        copy();
    }
    if (done == 16) {
        const std::string eightCopies = out.substr(out.size() - 13);
        for (; done + 8 <= copies; done += 8) {
            out += eightCopies;
        }
    }
    for (; done < copies; ++done) {
        copy();
    }
    code(0, 7); // end of block
    if (count > 0) {
        out.push_back(static_cast<char>(bits & 0xff));
    }
    const std::uint64_t size = 1 + std::uint64_t{258} * copies;
    const std::uint32_t crc = crc32OfZeros(size);
    for (std::uint32_t word : {crc, static_cast<std::uint32_t>(size)}) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((word >> (8 * i)) & 0xff));
        }
    }
    return out;
}

} // namespace ostrel_test
