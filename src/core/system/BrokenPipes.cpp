/*
 * Ignores SIGPIPE process-wide, a setting that programs started through exec inherit.
 */
#include "core/system/BrokenPipes.h"

#include <csignal>

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}
