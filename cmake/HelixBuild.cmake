# What every Helixbench target shares: the warnings, the optional sanitizers and
# the way a folder's headers are offered to the targets that link it.
#
# Headers are included by folder ("workspace/GeneWorkspace.h"), but the source
# root is never an include directory: each library stages links to its own
# folder's headers under <build>/include/<target>/<folder>/ and offers only that
# directory. A target therefore sees the headers of exactly the libraries it
# links, and a core library that includes "tui/..." fails to compile.
include_guard(GLOBAL)

option(HELIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HELIX_PORTABLE_SIMD "Build only the portable code of the searches (no SSE2 or AVX2 paths)" OFF)

get_filename_component(HELIX_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(NOT TARGET helix_build_options)
  add_library(helix_build_options INTERFACE)
  target_compile_options(helix_build_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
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

# helix_library(TARGET FOLDER source...): the static library of one folder.
function(helix_library target folder)
  add_library(${target} STATIC ${ARGN})
  target_link_libraries(${target} PRIVATE helix_build_options)
  helix_stage_headers(${target} ${folder})
endfunction()

# helix_executable(TARGET source...): a program with the shared options.
function(helix_executable target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE helix_build_options)
endfunction()
