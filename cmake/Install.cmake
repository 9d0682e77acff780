# Installs the programs and manual pages listed in TARVELONIX_PROGRAMS and
# TARVELONIX_MANUAL_PAGES, with the copyright file and the changelog.
find_program(TARVELONIX_GZIP gzip REQUIRED)

install(TARGETS ${TARVELONIX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The compiler's identification (.comment) and the plain .note section serve
# no one at run time; a Debian binary leaves them out.
foreach(program IN LISTS TARVELONIX_PROGRAMS)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

# Manual pages and the changelog go out compressed, as Debian's are; -n keeps
# the name and time out of the archive, so a rebuild gives the same bytes.
set(TARVELONIX_COMPRESSED_DOCS)
foreach(page IN LISTS TARVELONIX_MANUAL_PAGES)
  get_filename_component(name ${page} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${TARVELONIX_GZIP} -9nc ${PROJECT_SOURCE_DIR}/${page} > ${compressed}
                     DEPENDS ${PROJECT_SOURCE_DIR}/${page} VERBATIM)
  list(APPEND TARVELONIX_COMPRESSED_DOCS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(TARVELONIX_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${TARVELONIX_CHANGELOG}
                   COMMAND ${TARVELONIX_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
                           > ${TARVELONIX_CHANGELOG}
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
list(APPEND TARVELONIX_COMPRESSED_DOCS ${TARVELONIX_CHANGELOG})
add_custom_target(compressed_docs ALL DEPENDS ${TARVELONIX_COMPRESSED_DOCS})

install(FILES ${TARVELONIX_CHANGELOG} ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages and the changelog name the version in their own text; a
# version changed in project() alone would leave them behind.
foreach(page IN LISTS TARVELONIX_MANUAL_PAGES)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES " ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "The .TH line of ${page} does not name version ${PROJECT_VERSION}")
  endif()
endforeach()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^tarvelonix \\(${PROJECT_VERSION}\\)")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}")
endif()
