# Cross build for 64-bit Arm Linux (aarch64) with Debian's cross compiler, against the arm64
# libraries that multiarch installs beside the build machine's own (qt6-base-dev:arm64 and the
# rest: scripts/install-deps.sh test).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUORVEL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUORVEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEL_CROSS_TRIPLE}-g++)
# Multiarch: the arm64 libraries and their CMake packages live under /usr/lib/aarch64-linux-gnu,
# the headers that differ under /usr/include/aarch64-linux-gnu, the rest is shared with the host.
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORVEL_CROSS_TRIPLE})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${QUORVEL_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
# Qt's build tools (moc and the rest) are the build machine's, from the host's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Where the host's Qt tools are")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Tests run the arm64 programs through the user-mode emulator, explicitly, with the multiarch root
# / for their loader and libraries (the cross compiler's own libc folder lacks Qt and hangs before
# the window system connects). An explicit emulator on the command line or in the cache wins.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-aarch64;-L;/")
endif()
