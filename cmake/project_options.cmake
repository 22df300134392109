# Build-wide settings every target of the project shares.

add_library(vq_options INTERFACE)
target_include_directories(vq_options INTERFACE "${CMAKE_SOURCE_DIR}")
target_compile_definitions(vq_options INTERFACE
  # msvcrt's printf family for C sources; C++ sources see core/platform.h on why
  # they call msvcrt's underscore entry points instead.
  __USE_MINGW_ANSI_STDIO=0
  _WIN32_WINNT=0x0601
  WINVER=0x0601
  WIN32_LEAN_AND_MEAN
  NOMINMAX
  # shlwapi's StrChrW, StrPBrkA and kin would collide with the core's own C-string functions.
  NO_SHLWAPI_STRFCNS
  UNICODE
  _UNICODE)
target_compile_options(vq_options INTERFACE -Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing)
# Static runtime, so that each exe runs under Wine and on Windows with no extra DLL.
target_link_options(vq_options INTERFACE -static -static-libgcc -static-libstdc++)
# Executables leave their symbols behind: a shipped installer should be small, and every
# test program is copied into two Wine prefixes, which a full debug build fills a small
# disk with. Objects keep their debug information for a developer who relinks with this off.
option(VQ_STRIP_EXECUTABLES "Link executables without symbols" ON)
if(VQ_STRIP_EXECUTABLES)
  target_link_options(vq_options INTERFACE -s)
endif()

# zlib comes from Debian's mingw-w64 package; liblzma from our own build of Debian's source.
find_library(VQ_ZLIB NAMES libz.a z REQUIRED)
add_library(vq_zlib INTERFACE)
target_link_libraries(vq_zlib INTERFACE "${VQ_ZLIB}")

add_library(vq_lzma STATIC IMPORTED)
set_target_properties(vq_lzma PROPERTIES
  IMPORTED_LOCATION "${VQ_DEPS_DIR}/xz/lib/liblzma.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VQ_DEPS_DIR}/xz/include"
  INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)
