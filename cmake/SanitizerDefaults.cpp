// Compiled into every program of an OSTREL_ASAN build (see Warnings.cmake): the sanitizers read these before main,
// so a test program, the studio and the build service behave alike however they are started. Options set in the
// environment (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) still come on top.

#define OSTREL_SANITIZER_HOOK                                                                                          \
    extern "C" __attribute__((visibility("default"), used, no_sanitize("address", "undefined")))

// A run with nothing to report writes nothing (scripts/test fails on any report file), so the list of suppressions
// that were used is not printed.
OSTREL_SANITIZER_HOOK const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2:"
           "print_suppressions=0";
}

OSTREL_SANITIZER_HOOK const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks at exit that belong to the toolkit and the libraries under it, never to our code: each line names the library
// that made the allocation, and a leak with one of them anywhere in its stack is not reported.
OSTREL_SANITIZER_HOOK const char* __lsan_default_suppressions() {
    return
        // libdbus (under QtDBus): the read buffer of the session bus connection that Qt's platform integration opens
        // (theme and accessibility queries), filled on QtDBus's own thread and still held by libdbus at exit.
        "leak:libdbus-1.so\n";
}

// Libraries loaded at run time stay loaded until the process ends (exported from the program by Warnings.cmake, so
// that it stands in for the C library's dlclose everywhere). A library unloaded before exit leaves the blocks its
// globals still held to be reported as leaks, with frames in a library that is gone and so cannot be named. Kept
// loaded, its globals still reach them, and any report names it. (Mesa's GL driver, unloaded when Qt closed the
// display, was such a library while the studio drew through OpenGL; the studio no longer loads it.)
OSTREL_SANITIZER_HOOK int dlclose(void*) {
    return 0;
}
