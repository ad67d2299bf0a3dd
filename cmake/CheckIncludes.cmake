# cmake -P CheckIncludes.cmake -- STAMP FILE...
# Fails when a FILE includes another of our headers by a path that climbs out of
# its own folder ("../tui/Program.h"). Such a path is found beside the file, not
# through the include directories, so it would pass by the staged headers that
# keep each target to the headers of what it links; a header of another folder
# is included by its folder ("tui/Program.h"). Touches STAMP when all are clean.
set(files "")
set(stamp "")
set(seen_separator FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  set(arg "${CMAKE_ARGV${i}}")
  if(NOT seen_separator)
    if(arg STREQUAL "--")
      set(seen_separator TRUE)
    endif()
  elseif(stamp STREQUAL "")
    set(stamp "${arg}")
  else()
    list(APPEND files "${arg}")
  endif()
endforeach()

set(faults FALSE)
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[\\/]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
    # Unformatted, one line each, so that the file and header stay together.
    message("${file}: error: includes \"${included}\" by a relative path; include it by its folder")
    set(faults TRUE)
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "headers included by a relative path (above)")
endif()
if(NOT stamp STREQUAL "")
  file(TOUCH "${stamp}")
endif()
