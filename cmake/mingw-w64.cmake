# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain.
# The -posix compilers are used because the default win32-thread variant
# has no std::mutex or std::thread, which GoogleTest and our code rely on.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVIK_MINGW_TRIPLE}-windres)

# Headers and libraries come from the Windows sysroot only, so that the
# host's Linux copies (libjpeg-dev, libgtest-dev) can never be picked up;
# programs such as nasm run on the host. Roots given with -D are kept.
# list(FIND), not IN_LIST: this file is also read by projects (libjpeg-turbo)
# whose old cmake_minimum_required turns the IN_LIST operator off.
list(FIND CMAKE_FIND_ROOT_PATH /usr/${TAVIK_MINGW_TRIPLE} _tavik_root_index)
if(_tavik_root_index EQUAL -1)
  list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TAVIK_MINGW_TRIPLE})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables and gtest's test discovery run through Wine.
find_program(TAVIK_WINE NAMES wine)
if(TAVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVIK_WINE})
endif()
