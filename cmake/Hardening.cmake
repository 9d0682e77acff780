# The hardening a Debian binary is expected to carry: position-independent
# executable, stack protector, fortified C library calls, read-only relocations
# bound at start-up.
include(CheckPIESupported)
include(CheckCXXCompilerFlag)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Protections that exist on some processors only (control-flow protection is x86's).
set(TARVELONIX_HARDENING_FLAGS -fstack-protector-strong)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TARVELONIX_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    list(APPEND TARVELONIX_HARDENING_FLAGS ${flag})
  endif()
endforeach()

function(tarvelonix_harden target)
  target_compile_options(${target} PRIVATE ${TARVELONIX_HARDENING_FLAGS})
  # The fortified calls need the optimiser; a Debug build would only warn.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
  endif()
  target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
endfunction()
