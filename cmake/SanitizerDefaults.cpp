// Compiled into every program of an OSTREL_ASAN build (see Warnings.cmake): the sanitizers read these before main,
// so a test program, the studio and the build service behave alike however they are started. Options set in the
// environment (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) still come on top.

#define OSTREL_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used, no_sanitize("address", "undefined")))

OSTREL_SANITIZER_HOOK const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2";
}

OSTREL_SANITIZER_HOOK const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks at exit that belong to the toolkit and the libraries under it, never to our code: each line names the library
// that made the allocation, and a leak with one of them anywhere in its stack is not reported.
OSTREL_SANITIZER_HOOK const char* __lsan_default_suppressions() {
    return
        // The session bus connection that Qt's platform integration opens (theme and accessibility queries) is kept
        // by libdbus until the process ends.
        "leak:libdbus-1.so\n";
}
