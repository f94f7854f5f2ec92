# cpp-httplib and cJSON.
#
# cpp-httplib comes from Debian's source package in every build: its single
# header, compiled into the program, with our server-limits patch applied
# (cmake/patches/). The native build takes cJSON from Debian's binary
# package; the Windows build compiles it from Debian's source package. Source
# packages are fetched with apt-get source into the build tree (never into
# the repository).

set(ORVI_SOURCES_DIR ${CMAKE_SOURCE_DIR}/build/_sources)
file(MAKE_DIRECTORY ${ORVI_SOURCES_DIR})

# The unpacked source package `pkg` (fetched once per checkout).
function(orvi_source_package pkg out_var)
  file(GLOB found LIST_DIRECTORIES true ${ORVI_SOURCES_DIR}/${pkg}-*)
  list(FILTER found EXCLUDE REGEX "\\.(tar|dsc)")
  if(NOT found)
    message(STATUS "Fetching Debian source package ${pkg}")
    execute_process(COMMAND apt-get source -q ${pkg}
                    WORKING_DIRECTORY ${ORVI_SOURCES_DIR}
                    RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "apt-get source ${pkg} failed; run scripts/setup.sh (deb-src, dpkg-dev)")
    endif()
    file(GLOB found LIST_DIRECTORIES true ${ORVI_SOURCES_DIR}/${pkg}-*)
    list(FILTER found EXCLUDE REGEX "\\.(tar|dsc)")
  endif()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# --- cpp-httplib, patched, header-only.
orvi_source_package(cpp-httplib httplib_source)
set(httplib_patch ${CMAKE_SOURCE_DIR}/cmake/patches/cpp-httplib-server-limits.patch)
set(httplib_dir ${CMAKE_BINARY_DIR}/_deps/httplib)
file(MAKE_DIRECTORY ${httplib_dir})
file(COPY_FILE ${httplib_source}/httplib.h ${httplib_dir}/httplib.h)
execute_process(COMMAND patch --quiet --forward -p1 -d ${httplib_dir} -i ${httplib_patch}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${httplib_patch} does not apply to ${httplib_source}/httplib.h")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${httplib_patch})

add_library(httplib INTERFACE)
target_include_directories(httplib SYSTEM INTERFACE ${httplib_dir})
# Server limits the program relies on, fixed where the library is compiled
# into the program. poll() everywhere: select() cannot watch sockets past
# FD_SETSIZE, and many idle connections are what the server must withstand.
# The system's largest listen backlog: with the library's 5, a burst of
# connections overflowed it and each refused one waited for its retry (1 s
# and more) before it was even accepted.
# A body is read in pieces of 64 KiB, not 4 KiB: a label of a few hundred
# KiB then takes a few reads instead of a hundred, each a round trip to the
# wineserver under Wine.
target_compile_definitions(httplib INTERFACE CPPHTTPLIB_LISTEN_BACKLOG=SOMAXCONN "CPPHTTPLIB_RECV_BUFSIZ=size_t(65536u)"
                           CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH=8192
                           CPPHTTPLIB_USE_POLL)
if(WIN32)
  target_link_libraries(httplib INTERFACE ws2_32)
endif()

if(WIN32 AND NOT MSVC)
  # --- cJSON from the source package.
  orvi_source_package(cjson cjson_dir)
  set(cjson_include ${CMAKE_BINARY_DIR}/_deps/include)
  # Code includes <cjson/cJSON.h>, as Debian's binary package installs it.
  configure_file(${cjson_dir}/cJSON.h ${cjson_include}/cjson/cJSON.h COPYONLY)
  add_library(cjson STATIC ${cjson_dir}/cJSON.c)
  target_include_directories(cjson SYSTEM PUBLIC ${cjson_include})
  set_target_properties(cjson PROPERTIES COMPILE_OPTIONS "-w")
elseif(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
  add_library(cjson INTERFACE)
  target_link_libraries(cjson INTERFACE PkgConfig::CJSON)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  target_link_libraries(httplib INTERFACE Threads::Threads)
endif()
