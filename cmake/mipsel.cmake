# mipsel.cmake: cross builds for 32-bit little-endian MIPS (MIPS32r2), the
# handheld's instruction set, with Debian's g++-mipsel-linux-gnu:
#   cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel.cmake
# Libraries come from the root that tools/mipsel-sysroot unpacks (into
# build-mipsel-root/ next to this folder); programs built here, the build's
# own tools and the tests run under qemu-mipsel (package qemu-user) on it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

get_filename_component(OMSS_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(NOT OMSS_MIPSEL_ROOT)
  execute_process(COMMAND ${OMSS_SOURCE_DIR}/tools/mipsel-sysroot ${OMSS_SOURCE_DIR}/build-mipsel-root
                  OUTPUT_VARIABLE OMSS_MIPSEL_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "tools/mipsel-sysroot could not make the mipsel libraries' root")
  endif()
endif()
set(OMSS_MIPSEL_ROOT ${OMSS_MIPSEL_ROOT} CACHE PATH "The root of the mipsel libraries (tools/mipsel-sysroot)")

# The compiler keeps its own C library and C++ headers; the root adds the
# other libraries' headers and files to link with, and the run-time of all.
set(CMAKE_FIND_ROOT_PATH ${OMSS_MIPSEL_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(libs ${OMSS_MIPSEL_ROOT}/usr/lib/mipsel-linux-gnu)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${OMSS_MIPSEL_ROOT}/usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${libs} -Wl,-rpath-link,${libs}:${libs}/pulseaudio:${OMSS_MIPSEL_ROOT}/lib/mipsel-linux-gnu")
set(ENV{PKG_CONFIG_LIBDIR} ${libs}/pkgconfig:${OMSS_MIPSEL_ROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${OMSS_MIPSEL_ROOT})

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L ${OMSS_MIPSEL_ROOT})
