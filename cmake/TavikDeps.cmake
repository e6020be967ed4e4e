# Imported targets for the third-party libraries:
#   TavikDeps::jpeg        static libjpeg-turbo (libjpeg 6b interface)
#   TavikDeps::lcms2       static Little CMS 2
#   TavikDeps::gtest       static GoogleTest
#   TavikDeps::gtest_main  GoogleTest plus a wmain entry point
#
# On Linux, scripts/setup.sh cross-builds both into TAVIK_DEPS, one folder
# per library (TAVIK_DEPS/libjpeg-turbo, TAVIK_DEPS/lcms2, TAVIK_DEPS/googletest). A plain
# prefix (TAVIK_DEPS/include, TAVIK_DEPS/lib) is accepted as well. With
# TAVIK_DEPS empty, as under MSYS2, the toolchain's own packages are used
# (mingw-w64-x86_64-libjpeg-turbo, mingw-w64-x86_64-lcms2, mingw-w64-x86_64-gtest).

if(DEFINED ENV{TAVIK_DEPS} AND NOT "$ENV{TAVIK_DEPS}" STREQUAL "")
  set(_tavik_deps_default "$ENV{TAVIK_DEPS}")
elseif(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(_tavik_deps_default /var/cache/tavik/deps)
else()
  set(_tavik_deps_default "")
endif()
set(TAVIK_DEPS "${_tavik_deps_default}" CACHE PATH
    "Folder with the cross-built libraries (empty: use the toolchain's packages)")

# Paths found for an earlier TAVIK_DEPS would otherwise stay in the cache.
if(NOT "${TAVIK_DEPS}" STREQUAL "${_TAVIK_DEPS_SEARCHED}")
  foreach(var TAVIK_JPEG_INCLUDE_DIR TAVIK_JPEG_LIBRARY TAVIK_LCMS_INCLUDE_DIR TAVIK_LCMS_LIBRARY
              TAVIK_GTEST_INCLUDE_DIR TAVIK_GTEST_LIBRARY)
    unset(${var} CACHE)
  endforeach()
endif()
set(_TAVIK_DEPS_SEARCHED "${TAVIK_DEPS}" CACHE INTERNAL "")

# Finds a header folder or a library, either only inside TAVIK_DEPS or, with
# TAVIK_DEPS empty, in the toolchain's usual places. Static archives are
# named first so that Tavik.exe needs no DLL beside it. With OPTIONAL a
# miss only leaves var at NOTFOUND.
function(_tavik_find kind var subdir)
  set(optional NO)
  if(ARGV3 STREQUAL "OPTIONAL")
    set(optional YES)
    list(REMOVE_AT ARGN 0)
  endif()
  if(TAVIK_DEPS)
    set(where PATHS "${TAVIK_DEPS}/${subdir}" "${TAVIK_DEPS}"
        PATH_SUFFIXES ${kind}
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  else()
    set(where)
  endif()
  if(kind STREQUAL "include")
    find_path(${var} ${ARGN} ${where})
  else()
    find_library(${var} NAMES ${ARGN} ${where})
  endif()
  if(NOT ${var} AND NOT optional)
    if(TAVIK_DEPS)
      message(FATAL_ERROR "${ARGN} not found under TAVIK_DEPS=${TAVIK_DEPS}: "
                          "run scripts/setup.sh, or point TAVIK_DEPS at the libraries")
    endif()
    message(FATAL_ERROR "${ARGN} not found: install the toolchain's "
                        "libjpeg-turbo, lcms2 and gtest packages, or set TAVIK_DEPS")
  endif()
endfunction()

_tavik_find(include TAVIK_JPEG_INCLUDE_DIR libjpeg-turbo jpeglib.h)
_tavik_find(lib TAVIK_JPEG_LIBRARY libjpeg-turbo libjpeg.a jpeg)
add_library(TavikDeps::jpeg STATIC IMPORTED GLOBAL)
set_target_properties(TavikDeps::jpeg PROPERTIES
  IMPORTED_LOCATION "${TAVIK_JPEG_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${TAVIK_JPEG_INCLUDE_DIR}")

_tavik_find(include TAVIK_LCMS_INCLUDE_DIR lcms2 lcms2.h)
_tavik_find(lib TAVIK_LCMS_LIBRARY lcms2 liblcms2.a lcms2)
add_library(TavikDeps::lcms2 STATIC IMPORTED GLOBAL)
# CMS_NO_REGISTER_KEYWORD: lcms2.h's "register" is no C++17.
set_target_properties(TavikDeps::lcms2 PROPERTIES
  IMPORTED_LOCATION "${TAVIK_LCMS_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${TAVIK_LCMS_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS CMS_NO_REGISTER_KEYWORD=1)

# GoogleTest only when the tests are built. AUTO builds them when it is
# there, so the program alone can be built on a machine set up only for it.
if(TAVIK_TESTS STREQUAL "AUTO")
  _tavik_find(include TAVIK_GTEST_INCLUDE_DIR googletest OPTIONAL gtest/gtest.h)
  _tavik_find(lib TAVIK_GTEST_LIBRARY googletest OPTIONAL libgtest.a gtest)
  if(TAVIK_GTEST_INCLUDE_DIR AND TAVIK_GTEST_LIBRARY)
    set(TAVIK_WITH_TESTS ON)
  else()
    set(TAVIK_WITH_TESTS OFF)
    message(STATUS "GoogleTest not found: building the program without its tests")
  endif()
elseif(TAVIK_TESTS)
  _tavik_find(include TAVIK_GTEST_INCLUDE_DIR googletest gtest/gtest.h)
  _tavik_find(lib TAVIK_GTEST_LIBRARY googletest libgtest.a gtest)
  set(TAVIK_WITH_TESTS ON)
else()
  set(TAVIK_WITH_TESTS OFF)
endif()
if(NOT TAVIK_WITH_TESTS)
  return()
endif()

add_library(TavikDeps::gtest UNKNOWN IMPORTED GLOBAL)
set_target_properties(TavikDeps::gtest PROPERTIES
  IMPORTED_LOCATION "${TAVIK_GTEST_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${TAVIK_GTEST_INCLUDE_DIR}")
if(TAVIK_GTEST_LIBRARY MATCHES "\\.dll\\.a$")
  # Only a DLL build was found (some MSYS2 installs): its data symbols must be imported.
  set_property(TARGET TavikDeps::gtest APPEND PROPERTY
    INTERFACE_COMPILE_DEFINITIONS GTEST_LINKED_AS_SHARED_LIBRARY=1)
endif()

# Executables link with -municode, so the test entry point is wmain; gtest's
# own gtest_main defines main and would leave wmain unresolved.
add_library(tavik_gtest_main STATIC "${CMAKE_CURRENT_LIST_DIR}/gtest_wmain.cpp")
target_link_libraries(tavik_gtest_main PUBLIC TavikDeps::gtest)
add_library(TavikDeps::gtest_main ALIAS tavik_gtest_main)
