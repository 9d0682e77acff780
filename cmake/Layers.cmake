# The layers of src/ and the programs on top of them. Each layer is one static
# library that names in tarvelonix_layer() only the layers below it. A program
# links every layer, so a routine of a lower layer that calls up would still
# link there: scripts/check-layers (run by `make test`) refuses the include
# that would let it compile, and reads each library's objects for a call to a
# routine of a folder it may not include.

# The instrumentation of a fuzz build reaches every layer, so that the fuzz
# targets see coverage and sanitizer reports from the whole program.
set(TARVELONIX_FUZZ_SANITIZERS address,undefined)

function(tarvelonix_code_target target)
  tarvelonix_set_warnings(${target})
  if(TARVELONIX_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,${TARVELONIX_FUZZ_SANITIZERS}
                                             -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${TARVELONIX_FUZZ_SANITIZERS})
  else()
    tarvelonix_harden(${target})
  endif()
endfunction()

# tarvelonix_layer(NAME SOURCES file... [BELOW layer...]): the library
# tarvelonix_NAME of the sources of this folder, linked to the layers below.
function(tarvelonix_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;BELOW")
  set(target tarvelonix_${name})
  add_library(${target} STATIC ${layer_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(below IN LISTS layer_BELOW)
    target_link_libraries(${target} PUBLIC tarvelonix_${below})
  endforeach()
  tarvelonix_code_target(${target})
  if(TARVELONIX_FUZZ)
    target_link_options(${target} INTERFACE -fsanitize=${TARVELONIX_FUZZ_SANITIZERS})
  endif()
endfunction()

# tarvelonix_program(NAME SOURCES file... USES library... MANUAL page): one
# program the package installs, built into the top of the build folder, with
# its manual page of section 1.
function(tarvelonix_program name)
  cmake_parse_arguments(PARSE_ARGV 1 program "" "MANUAL" "SOURCES;USES")
  add_executable(${name} ${program_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PRIVATE ${program_USES})
  tarvelonix_code_target(${name})
  set_property(GLOBAL APPEND PROPERTY TARVELONIX_PROGRAMS ${name})
  set_property(GLOBAL APPEND PROPERTY TARVELONIX_MANUAL_PAGES ${program_MANUAL})
endfunction()
