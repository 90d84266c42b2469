# Cross build for 32-bit Arm Linux (Debian's armhf: ARMv7-A with hardware floating point, the
# compiler's own defaults) on multiarch Qt. Its tests emulate a Cortex-A7, the Raspberry Pi 2's
# CPU and the oldest armhf runs on there, so an instruction only later cores have would fault.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QUORVEL_CROSS_TRIPLE arm-linux-gnueabihf)
set(QUORVEL_CROSS_EMULATOR qemu-arm -cpu cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/QuorvelMultiarchToolchain.cmake)
