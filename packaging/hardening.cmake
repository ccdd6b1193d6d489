# The hardening flags of Debian's dpkg-buildflags (hardening=+all: stack protector, fortified
# functions, format checks, read-only relocations bound at start), for the optimised builds
# that get packaged. Its optimisation and debug flags are left to the build type. Only for the
# optimised build types: fortified functions need the optimiser; and not for the sanitizers,
# which bring their own checks.
option(KELO_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(KELO_HARDENING AND DPKG_BUILDFLAGS
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT KELO_SANITIZE AND NOT KELO_FUZZ)
    set(kelo_hardening_compile)
    set(kelo_hardening_link)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(g|O.*|ffile-prefix-map=.*)$")
        if(kind STREQUAL "LDFLAGS")
            list(APPEND kelo_hardening_link ${flags})
        else()
            list(APPEND kelo_hardening_compile ${flags})
        endif()
    endforeach()
    add_compile_options(${kelo_hardening_compile})
    add_link_options(${kelo_hardening_link})
    message(STATUS "Hardening: ${kelo_hardening_compile} ${kelo_hardening_link}")
endif()
