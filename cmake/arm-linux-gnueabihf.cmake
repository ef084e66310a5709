# SPDX-License-Identifier: MIT
# Linux armhf (32-bit ARM with hardware floating point: a Raspberry Pi on a
# 32-bit system, and its kind), cross-built and run under qemu's user-mode
# emulator. Static, so that qemu needs no armhf libraries and the program
# runs on any such system whatever its C library. Not static-pie as the
# aarch64 program is: Debian's armhf C library has no start-up code for one
# (no rcrt1.o, no self-relocation in libc.a), so the program sits at a fixed
# address; its stack, heap and mappings are still placed at random.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
