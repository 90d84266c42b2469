# The part every cross build for Linux shares, included by its toolchain file once that has set
#
#   CMAKE_SYSTEM_PROCESSOR   the target's processor, as CMake names it
#   QUORVEL_CROSS_TRIPLE     Debian's GNU triple for it (the compiler's prefix, the multiarch folder)
#   QUORVEL_CROSS_EMULATOR   the user-mode emulator's command the tests run its programs through
#
# It builds with Debian's cross compiler against the libraries of that architecture that multiarch
# installs beside the build machine's own (qt6-base-dev:ARCH and the rest: scripts/install-deps.sh
# test).
foreach(var IN ITEMS CMAKE_SYSTEM_PROCESSOR QUORVEL_CROSS_TRIPLE QUORVEL_CROSS_EMULATOR)
  if(NOT ${var})
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: the toolchain file sets no ${var}")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${QUORVEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEL_CROSS_TRIPLE}-g++)
# Multiarch: the target's libraries and their CMake packages live under /usr/lib/TRIPLE, the
# headers that differ under /usr/include/TRIPLE, the rest is shared with the host.
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORVEL_CROSS_TRIPLE})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${QUORVEL_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
# Qt's build tools (moc and the rest) are the build machine's, from the host's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Where the host's Qt tools are")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Tests run the target's programs through the user-mode emulator, explicitly, with the multiarch
# root / for their loader and libraries (the cross compiler's own libc folder lacks Qt and hangs
# before the window system connects). An explicit emulator on the command line or in the cache wins.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEL_CROSS_EMULATOR} -L /)
endif()
