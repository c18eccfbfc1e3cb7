# psp.cmake: cross builds for the handheld itself with Debian's
# g++-mipsel-linux-gnu and nothing else (the psp preset):
#   cmake --preset psp && cmake --build --preset psp
# The compiler's C headers stay; its libraries (built for Linux, another ABI)
# do not: psp/ brings the start-up, the C runtime and SDL. Every flag here is
# the handheld's processor's or its system's calling convention: arguments in
# eight registers as its system calls take them, single-precision floats
# only, absolute addresses with no $gp, and no trap on division by zero. The
# instruction set, MIPS II (whose every instruction it has) but for the frame
# step's form, is set by psp/CMakeLists.txt source by source.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_ASM_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(OMSS_PSP ON)

set(OMSS_PSP_ARCH "-mabi=eabi -mhard-float -msingle-float -mno-abicalls -fno-pic -G0 -mno-gpopt")
set(CMAKE_CXX_FLAGS_INIT "${OMSS_PSP_ARCH} -mno-check-zero-division -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit -fno-math-errno -U_FORTIFY_SOURCE -D__PSP__ -Wa,-W")
set(CMAKE_ASM_FLAGS_INIT "${OMSS_PSP_ARCH}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,-N -Wl,--build-id=none -Wl,-q")
# The three units and the SDL layer call each other both ways.
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN "LINKER:--start-group" "LINKER:--end-group")
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN_SUPPORTED TRUE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
