# Cross build for 64-bit Arm Linux (aarch64, Debian's arm64) on multiarch Qt.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORVEL_CROSS_TRIPLE aarch64-linux-gnu)
set(QUORVEL_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/QuorvelMultiarchToolchain.cmake)
