# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, which std::thread
# and Qt need). Used by the Windows dependencies' builds and by the project's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARNELO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNELO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNELO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNELO_MINGW}-windres)
set(CMAKE_AR ${VARNELO_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VARNELO_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# The libraries that scripts/setup --windows built (Qt, curl, ...), one folder each.
if(NOT VARNELO_WINDOWS_DEPS)
  if(DEFINED ENV{VARNELO_WINDOWS_DEPS})
    set(VARNELO_WINDOWS_DEPS $ENV{VARNELO_WINDOWS_DEPS})
  else()
    get_filename_component(VARNELO_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps
                           ABSOLUTE)
  endif()
endif()
set(VARNELO_WINDOWS_DEPS ${VARNELO_WINDOWS_DEPS} CACHE PATH "Windows libraries built by setup")
# try_compile runs in projects of its own; it gets the folder through the environment.
set(ENV{VARNELO_WINDOWS_DEPS} ${VARNELO_WINDOWS_DEPS})
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNELO_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNELO_MINGW})
file(GLOB _varnelo_deps LIST_DIRECTORIES true ${VARNELO_WINDOWS_DEPS}/*)
foreach(_dep IN LISTS _varnelo_deps)
  if(EXISTS ${_dep}/.stamp)
    list(APPEND CMAKE_FIND_ROOT_PATH ${_dep})
  endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's Qt tools (moc, rcc, uic) of the same version serve the cross build.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
