# Writes the manual pages MARQELOT_PAGE_TEMPLATES (NAME.1.in) with the version and the paths
# of the prefix CMAKE_INSTALL_PREFIX put in: @PROJECT_VERSION@, @BINDIR@, @DATADIR@, @DOCDIR@.
# The folders (MARQELOT_BINDIR, ...) are GNUInstallDirs' relative ones, or absolute.
#   As a script (cmake -P), into MARQELOT_PAGE_OUTPUT_DIR: the build tree's copies.
#   Included by cmake --install, into $DESTDIR<prefix>/MARQELOT_MANDIR/man1, each page added to
#   the install manifest; gzip-compressed (gzip -9n, as Debian wants) when
#   MARQELOT_COMPRESS_PAGES is true.
function(marqelot_full_path out folder)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

marqelot_full_path(bindir "${MARQELOT_BINDIR}")
marqelot_full_path(datadir "${MARQELOT_DATADIR}")
marqelot_full_path(docdir "${MARQELOT_DOCDIR}")
if(DEFINED MARQELOT_PAGE_OUTPUT_DIR)
  set(destination "${MARQELOT_PAGE_OUTPUT_DIR}")
else()
  marqelot_full_path(mandir "${MARQELOT_MANDIR}")
  set(destination "$ENV{DESTDIR}${mandir}/man1")
endif()
file(MAKE_DIRECTORY "${destination}")

foreach(template ${MARQELOT_PAGE_TEMPLATES})
  get_filename_component(page "${template}" NAME_WE)
  file(READ "${template}" text)
  string(REPLACE "@PROJECT_VERSION@" "${MARQELOT_VERSION}" text "${text}")
  string(REPLACE "@BINDIR@" "${bindir}" text "${text}")
  string(REPLACE "@DATADIR@" "${datadir}" text "${text}")
  string(REPLACE "@DOCDIR@" "${docdir}" text "${text}")
  set(file "${destination}/${page}.1")
  if(DEFINED MARQELOT_PAGE_OUTPUT_DIR)
    file(WRITE "${file}" "${text}")
    continue()
  endif()
  message(STATUS "Installing: ${file}")
  file(WRITE "${file}" "${text}")
  if(MARQELOT_COMPRESS_PAGES)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${file}")
    endif()
    set(file "${file}.gz")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
endforeach()
# Included, the script shares the install's scope: the manifest keeps the pages added here.
