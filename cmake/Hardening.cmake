# The hardening a Debian binary is expected to carry: position-independent
# executable, stack protector, fortified C library calls, read-only relocations
# bound at start-up.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

function(tarvelonix_harden target)
  target_compile_options(${target} PRIVATE -fstack-protector-strong -fstack-clash-protection
                                           -fcf-protection)
  # The fortified calls need the optimiser; a Debug build would only warn.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
  endif()
  target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
endfunction()
