#pragma once

// A local build service run in-process for tests, with a test CA, a controllable clock and a free loopback port.
// Only test programs that link the build service library include this.

#include "BuildService.h"
#include "Certificates.h"
#include "ZipArchive.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace ostrel_test {

class LocalBuildService {
public:
    static constexpr const char* token = "secret-token-4711";

    explicit LocalBuildService(build_service::ServiceOptions extra = {}) {
        build_service::KeyAndCertificate ca =
            build_service::Certificates::make({"Ostrel test CA", {}, {}, true, 30}, nullptr);
        build_service::KeyAndCertificate server =
            build_service::Certificates::make({"127.0.0.1", {"localhost"}, {"127.0.0.1"}, false, 30}, &ca);
        writeFile(dir / "ca.pem", ca.certificatePem);
        writeFile(dir / "server.pem", server.certificatePem);
        writeFile(dir / "server-key.pem", server.keyPem);

        build_service::ServiceOptions options = std::move(extra);
        options.host = "127.0.0.1";
        options.port = 0;
        options.dataDir = dir / "data";
        if (options.certificateFile.empty()) {
            options.certificateFile = dir / "server.pem";
            options.keyFile = dir / "server-key.pem";
        }
        if (options.tokens.empty()) {
            options.tokens = {token};
        }
        options.timing = {std::chrono::milliseconds(1000), std::chrono::milliseconds(10000)};
        startOn(std::move(options));
    }

    // Stops the service and starts a new one on the same port with the same certificate and tokens, as a service
    // restarted by its operator: it remembers no build and no request of before.
    void restart() {
        build_service::ServiceOptions options = service->runOptions();
        options.port = service->port();
        service.reset();
        startOn(std::move(options));
    }

    build_service::BuildService& operator*() { return *service; }
    build_service::BuildService* operator->() { return service.get(); }

    void advance(std::chrono::milliseconds step) { *elapsedMs += step.count(); }
    std::string caFile() const { return (dir / "ca.pem").string(); }
    std::string url() const { return service->baseUrl(); }

    TempDir dir;

private:
    void startOn(build_service::ServiceOptions options) {
        auto elapsed = elapsedMs;
        service = std::make_unique<build_service::BuildService>(std::move(options), [start = start, elapsed] {
            return start + std::chrono::milliseconds(elapsed->load());
        });
        service->start();
    }

    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::shared_ptr<std::atomic<long long>> elapsedMs = std::make_shared<std::atomic<long long>>(0);
    std::unique_ptr<build_service::BuildService> service;
};

// A netlist of one resistor, one current source, a current meter and two I/O ports.
inline std::string sampleNetlist() {
    return "components:\n"
           "  R1:\n    type: Resistor\n    pins: []\n    attributes:\n      Resistance: 2.0\n      ShowValue: false\n"
           "  I1:\n    type: CurrentDC\n    pins: []\n    attributes:\n      Current: 0.5\n"
           "  M1:\n    type: CurrentMeasurement\n    pins: []\n    attributes: {}\n"
           "  \"\":\n    type: AnalogInput\n    pins: []\n    attributes:\n      Port: 3\n      Gain: 1.0\n"
           "nets: {}\n";
}

inline std::string sampleUpload() {
    return build_service::ZipArchive::write({{"netlist.yml", sampleNetlist()}});
}

} // namespace ostrel_test
