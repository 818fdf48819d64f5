// ostrel-build-service: the local build service. Serves until SIGINT or SIGTERM.
#include "BuildService.h"
#include "CommandLine.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

int main(int argc, char** argv) {
    build_service::CommandLine line;
    try {
        line = build_service::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const build_service::UsageError& e) {
        std::cerr << "ostrel-build-service: " << e.what() << "\n" << build_service::CommandLine::usage();
        return 2;
    }
    if (line.help) {
        std::cout << build_service::CommandLine::usage();
        return 0;
    }

    // Block the stop signals in every thread; the main thread waits for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the signal mask of their creator, so this has to come before the service
    // starts any; otherwise a stop signal could be delivered to one of them and end the process
    // without stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then returns an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    build_service::BuildService service(line.options);
    try {
        service.start();
    } catch (const std::exception& e) {
        std::cerr << "ostrel-build-service: " << e.what() << std::endl;
        return 1;
    }
    // Printed only after start() has succeeded, and flushed so that a program reading the output
    // sees it at once.
    std::cout << "certificate " << service.certificateFile().string() << "\n"
              << "listening on " << service.baseUrl() << std::endl;

    int received = 0;
    // A stop signal that arrived during start-up is still pending because it is blocked, so this
    // returns immediately.
    sigwait(&stopSignals, &received);
    service.stop();
    std::cout << "stopped" << std::endl;
    return 0;
}
