# What every Helixbench target shares: the warnings (errors in CI), the optional
# sanitizers and the way a folder's headers are offered to the targets that link it.
#
# Headers are included by folder ("workspace/GeneWorkspace.h"), but the source
# root is never an include directory: each library stages links to its own
# folder's headers under <build>/include/<target>/<folder>/ and offers only that
# directory. A target therefore sees the headers of exactly the libraries it
# links, and a core library that includes "tui/..." fails to compile; one that
# includes "../tui/..." fails the check of its includes.
include_guard(GLOBAL)

option(HELIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HELIX_PORTABLE_SIMD "Build only the portable code of the searches (no SSE2 or AVX2 paths)" OFF)
# Warnings are errors where CI builds (CI=true when the build is first configured),
# so that none slips in; a developer's or newcomer's build only warns.
if("$ENV{CI}" STREQUAL "true")
  set(helix_werror_default ON)
else()
  set(helix_werror_default OFF)
endif()
option(HELIX_WERROR "Treat every compiler warning as an error (on in CI builds)" ${helix_werror_default})
set(HELIX_EXTRA_COMPILE_OPTIONS "" CACHE STRING
    "Further options for every Helixbench source, a ;-list (a preset's further warnings, say)")

get_filename_component(HELIX_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(NOT TARGET helix_build_options)
  add_library(helix_build_options INTERFACE)
  target_compile_options(helix_build_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion ${HELIX_EXTRA_COMPILE_OPTIONS})
  # clang checks which mutex guards which data (util/ThreadSafety.h).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(helix_build_options INTERFACE -Wthread-safety)
  endif()
  if(HELIX_WERROR)
    target_compile_options(helix_build_options INTERFACE -Werror)
  endif()
  if(HELIX_SANITIZE)
    target_compile_options(helix_build_options INTERFACE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(helix_build_options INTERFACE -fsanitize=address,undefined)
  endif()
  if(HELIX_PORTABLE_SIMD)
    target_compile_definitions(helix_build_options INTERFACE HELIX_PORTABLE_SIMD=1)
  endif()
endif()

# helix_stage_headers(TARGET FOLDER...): offers the headers of each FOLDER (relative
# to the source root, e.g. tui/files) to TARGET and to whatever links it.
function(helix_stage_headers target)
  set(stage "${CMAKE_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${stage}")
  foreach(folder IN LISTS ARGN)
    file(MAKE_DIRECTORY "${stage}/${folder}")
    file(GLOB headers CONFIGURE_DEPENDS "${HELIX_SOURCE_ROOT}/${folder}/*.h")
    foreach(header IN LISTS headers)
      get_filename_component(name "${header}" NAME)
      file(CREATE_LINK "${header}" "${stage}/${folder}/${name}" SYMBOLIC)
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${stage}")
  else()
    target_include_directories(${target} PUBLIC "${stage}")
  endif()
endfunction()

# helix_avx2_sources(source...): builds these files of the current folder with
# AVX2 code generation. They hold only the AVX2 loops, which their callers choose
# at run time (util::avx2Available); HELIX_PORTABLE_SIMD leaves them empty.
function(helix_avx2_sources)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT HELIX_PORTABLE_SIMD)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS -mavx2)
  endif()
endfunction()

# helix_avx512_sources(source...): the same with AVX-512 (AVX512F) code
# generation, chosen at run time by util::avx512Available.
function(helix_avx512_sources)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT HELIX_PORTABLE_SIMD)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS -mavx512f)
  endif()
endfunction()

# helix_check_includes(TARGET file...): TARGET builds only when none of the files
# includes a header by a path that climbs out of its folder ("../tui/Program.h"),
# which the compiler would find beside the file, past the staged headers.
function(helix_check_includes target)
  set(files "")
  foreach(file IN LISTS ARGN)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${file}")
  endforeach()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -P "${HELIX_SOURCE_ROOT}/cmake/CheckIncludes.cmake" -- "${stamp}" ${files}
    DEPENDS ${files} "${HELIX_SOURCE_ROOT}/cmake/CheckIncludes.cmake"
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_includes)
endfunction()

# helix_library(TARGET FOLDER source...): the static library of one folder.
function(helix_library target folder)
  add_library(${target} STATIC ${ARGN})
  target_link_libraries(${target} PRIVATE helix_build_options)
  helix_stage_headers(${target} ${folder})
  file(GLOB headers CONFIGURE_DEPENDS "${HELIX_SOURCE_ROOT}/${folder}/*.h")
  helix_check_includes(${target} ${ARGN} ${headers})
endfunction()

# helix_executable(TARGET source...): a program with the shared options.
function(helix_executable target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE helix_build_options)
  helix_check_includes(${target} ${ARGN})
endfunction()
