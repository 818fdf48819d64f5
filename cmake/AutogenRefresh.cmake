# Reruns moc after a pull that adds or removes toolkit files in an existing build tree.
#
# The generated build lets moc's step depend only on the files it saw last time, so a new Q_OBJECT class would
# otherwise be linked without its meta-object code ("undefined reference to vtable"). The file globs reconfigure the
# tree whenever such a file comes or goes; at that moment, when the set of toolkit files has changed, the stamps of
# every moc step are dropped so that each runs again.
function(ostrel_refresh_autogen_on_new_files)
    file(GLOB_RECURSE qt_files CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/src/*/qt/*.h ${CMAKE_SOURCE_DIR}/src/*/qt/*.cpp
        ${CMAKE_SOURCE_DIR}/tests/*/qt/*.h ${CMAKE_SOURCE_DIR}/tests/*/qt/*.cpp
        ${CMAKE_SOURCE_DIR}/bench/qt/*.h ${CMAKE_SOURCE_DIR}/bench/qt/*.cpp)
    list(SORT qt_files)
    string(SHA256 digest "${qt_files}")
    if(DEFINED OSTREL_QT_FILES_DIGEST AND NOT OSTREL_QT_FILES_DIGEST STREQUAL digest)
        file(GLOB_RECURSE stamps LIST_DIRECTORIES false ${CMAKE_BINARY_DIR}/timestamp)
        list(FILTER stamps INCLUDE REGEX "_autogen/timestamp$")
        if(stamps)
            file(REMOVE ${stamps})
        endif()
    endif()
    set(OSTREL_QT_FILES_DIGEST ${digest} CACHE INTERNAL "The toolkit files moc last saw")
endfunction()
