# One place for the warning flags; every target links ostrel_warnings.
add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra)
if(OSTREL_WERROR)
    target_compile_options(ostrel_warnings INTERFACE -Werror)
endif()
if(OSTREL_TSAN AND OSTREL_ASAN)
    message(FATAL_ERROR "OSTREL_TSAN and OSTREL_ASAN cannot be combined: use one build folder for each")
endif()
# The checked builds are there to run the tests under the checkers, not to be debugged: they are lightly optimised
# (the last -O wins over the build type's) and carry line tables only, enough for every report to name file and
# line. Full debug information and -O2 made their test programs several times slower to compile.
if(OSTREL_TSAN)
    target_compile_options(ostrel_warnings INTERFACE -fsanitize=thread -O1 -g1)
    target_link_options(ostrel_warnings INTERFACE -fsanitize=thread)
endif()
if(OSTREL_ASAN)
    # Every finding ends the program with a failure: undefined behaviour does not recover, and leaks are reported
    # at exit. Each program also gets the sanitizers' defaults (options and the toolkit's own leaks at exit).
    target_compile_options(ostrel_warnings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer -Og -g1)
    target_link_options(ostrel_warnings INTERFACE -fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's flow analysis sees the checkers' extra branches and warns of uninitialised members inside the
        # standard library (std::regex's std::function); the Release build keeps this warning.
        target_compile_options(ostrel_warnings INTERFACE -Wno-maybe-uninitialized)
    endif()
    target_sources(ostrel_warnings INTERFACE
        "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp>")
    # Its dlclose stands in for the C library's in every library the program loads.
    target_link_options(ostrel_warnings INTERFACE
        "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--export-dynamic-symbol=dlclose>")
endif()

# lld links the large test programs in a fraction of the default linker's time; it is used wherever it is installed.
find_program(OSTREL_LLD ld.lld)
if(OSTREL_LLD)
    target_link_options(ostrel_warnings INTERFACE -fuse-ld=lld)
endif()
