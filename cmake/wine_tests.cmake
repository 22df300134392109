# Test programs are Windows executables: CTest runs them under Wine, in prefixes
# of the build's own (never the user's ~/.wine), through scripts/wine-run.sh.

set(VQ_WINE_ROOT "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Folder of the Wine test prefixes")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;${VQ_WINE_ROOT}")

add_library(vq_gtest STATIC IMPORTED)
set_target_properties(vq_gtest PROPERTIES
  IMPORTED_LOCATION "${VQ_DEPS_DIR}/googletest/lib/libgtest.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VQ_DEPS_DIR}/googletest/include"
  # As scripts/setup.sh builds it: no watcher threads for thread-locals (see there).
  INTERFACE_COMPILE_DEFINITIONS "GTEST_IS_THREADSAFE=0")

include(GoogleTest)

# Each prefix has a volume of 4 MiB at C:\vq-small-volume (a tmpfs that wine-run.sh mounts
# at --prepare) for the tests that show a full disk. Those tests take the lock below, so
# that no two fill it at once, and each works in a sub-folder of its own that it empties
# afterwards, pass or fail: the next test needs the space. Wine shows the volume's folder as
# it shows a link, with FILE_ATTRIBUTE_REPARSE_POINT, which the installer refuses to write
# through below a drive's root; so the tests reach the volume as the drive V: (a letter of the
# prefix's own).
set(VQ_SMALL_VOLUME_LOCK vq_small_volume)

# vq_use_small_volume(TEST...): marks tests added with add_test as users of the small volume.
function(vq_use_small_volume)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK ${VQ_SMALL_VOLUME_LOCK})
endfunction()

# vq_add_gtest(NAME SOURCES src... [LIBRARIES lib...] [FILTER pattern] [WIN32_FILTER pattern]
#              [SMALL_VOLUME] [ONE_AT_A_TIME] [LOCK name])
# Every case runs in the default 64-bit prefix (the program under WoW64); the
# cases matching WIN32_FILTER run once more in the 32-bit prefix. SMALL_VOLUME marks every
# case of the program as a user of the small volume. ONE_AT_A_TIME keeps the program's cases
# from running side by side, for programs whose cases share a machine-wide registration. LOCK
# does so across every program that names the same lock, for state of the prefix that several
# programs save, change and put back (the system's list of reboot-time operations).
function(vq_add_gtest name)
  cmake_parse_arguments(ARG "SMALL_VOLUME;ONE_AT_A_TIME" "FILTER;WIN32_FILTER;LOCK" "SOURCES;LIBRARIES" ${ARGN})
  # FILTER leaves out of the default run the cases that only a run of their own can set up.
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*")
  endif()
  set(locks)
  # One lock a program: the discovered cases take their properties as single values.
  if((ARG_SMALL_VOLUME AND ARG_ONE_AT_A_TIME) OR (ARG_LOCK AND (ARG_SMALL_VOLUME OR ARG_ONE_AT_A_TIME)))
    message(FATAL_ERROR "vq_add_gtest(${name}): SMALL_VOLUME and LOCK already run the cases one at a time")
  elseif(ARG_LOCK)
    set(locks RESOURCE_LOCK ${ARG_LOCK})
  elseif(ARG_SMALL_VOLUME)
    set(locks RESOURCE_LOCK ${VQ_SMALL_VOLUME_LOCK})
  elseif(ARG_ONE_AT_A_TIME)
    set(locks RESOURCE_LOCK ${name})
  endif()
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/child_process.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} vq_gtest vq_options)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_LIST ${name}_win64
                       TEST_FILTER "${ARG_FILTER}" PROPERTIES TIMEOUT 120 ENVIRONMENT "VQ_WINE_ARCH=win64" ${locks})
  if(ARG_WIN32_FILTER)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         TEST_LIST ${name}_win32
                         TEST_PREFIX "win32." TEST_FILTER "${ARG_WIN32_FILTER}"
                         PROPERTIES TIMEOUT 120 ENVIRONMENT "VQ_WINE_ARCH=win32" ${locks})
  endif()
endfunction()
