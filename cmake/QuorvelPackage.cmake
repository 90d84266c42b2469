# What a release hands out, packed by CPack from the install rules (scripts/release.sh runs it):
#   linux preset    quorvel_VERSION-1_ARCH.deb: the program, its manual page, icons, desktop entry,
#                   AppStream metainfo, the Debian copyright file and changelog; dependencies
#                   found by dpkg-shlibdeps
#   windows preset  quorvel-VERSION-windows-x86.zip: quorvel.exe, README.txt and LICENSE.txt
#                   (Windows line ends)
#   web preset      quorvel-VERSION-web.zip: the page, index.html with its style, script, manifest,
#                   icons and service worker, quorvel.js and quorvel.wasm, to put on any static
#                   web server, with README.txt and LICENSE.txt
# Binaries are stripped as they are packed; the build's own keep what the linker gave them.
# Included from the top-level CMakeLists.txt after every target is made.

# The public addresses the package names. They are placeholders (.invalid names nothing) until the
# project has a home: set them when configuring a release for the world.
set(QUORVEL_HOMEPAGE "https://quorvel.invalid/" CACHE STRING "The project's home page")
set(QUORVEL_SCREENSHOT_URL "https://quorvel.invalid/screenshot-linux.png" CACHE STRING
    "Where docs/screenshot-linux.png is published, for software centres")
# The AppStream component id: reverse DNS of the home page's domain, and never changed afterwards.
set(QUORVEL_APP_ID "invalid.quorvel.Quorvel" CACHE STRING "AppStream id of the program")
# The day this version was released, as the metainfo's release entry gives it.
set(QUORVEL_RELEASE_DATE "2026-12-24")

# SRC as DEST with the line ends given (LF or CRLF), written only when that changes it.
function(quorvel_text_file src dest newline)
  file(READ "${src}" text)
  quorvel_write_text("${text}" "${dest}" ${newline})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src}")
endfunction()

function(quorvel_write_text text dest newline)
  string(REPLACE "\r\n" "\n" text "${text}")
  if(newline STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  if(EXISTS "${dest}")
    file(READ "${dest}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${dest}" "${text}")
endfunction()

# The README.txt of a .zip (package/README.txt in the build tree), written for the people who
# unpack it: docs/readme/KIND.txt.in, with what it says as README.md does (the program,
# docs/readme/about.txt; its keys and boxes, controls.txt) filled in. tests/release checks that
# README.md says the same.
function(quorvel_readme_txt kind newline)
  set(dir "${PROJECT_SOURCE_DIR}/docs/readme")
  file(READ "${dir}/about.txt" QUORVEL_README_ABOUT)
  file(READ "${dir}/controls.txt" QUORVEL_README_CONTROLS)
  string(STRIP "${QUORVEL_README_ABOUT}" QUORVEL_README_ABOUT)
  string(STRIP "${QUORVEL_README_CONTROLS}" QUORVEL_README_CONTROLS)
  file(READ "${dir}/${kind}.txt.in" text)
  string(CONFIGURE "${text}" text @ONLY)
  quorvel_write_text("${text}" "${CMAKE_BINARY_DIR}/package/README.txt" ${newline})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${dir}/about.txt" "${dir}/controls.txt" "${dir}/${kind}.txt.in")
endfunction()

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated black-and-white checkerboard")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUORVEL_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

if(QUORVEL_BACKEND STREQUAL "qt")
  include(GNUInstallDirs)
  set(package_dir "${CMAKE_BINARY_DIR}/package")
  configure_file("${QUORVEL_APP_RESOURCES}/quorvel.metainfo.xml.in"
                 "${package_dir}/${QUORVEL_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${package_dir}/${QUORVEL_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

  # Debian's machine-readable copyright file, holding the licence text itself ("Expat" is
  # Debian's name for the MIT licence).
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
  string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license "${license}")
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
  string(REGEX REPLACE "\n" "\n " license "${license}")
  file(WRITE "${package_dir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quorvel
Source: ${QUORVEL_HOMEPAGE}

Files: *
Copyright: 2026 The Quorvel developers
License: Expat
 ${license}
")
  # Debian wants a changelog beside it, compressed without a time stamp.
  execute_process(COMMAND date -u -R -d "${QUORVEL_RELEASE_DATE} 12:00" OUTPUT_VARIABLE released
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(maintainer "The Quorvel developers <quorvel@quorvel.invalid>")
  file(WRITE "${package_dir}/changelog.Debian"
"quorvel (${PROJECT_VERSION}-1) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${maintainer}  ${released}
")
  execute_process(COMMAND gzip -9nf "${package_dir}/changelog.Debian" COMMAND_ERROR_IS_FATAL ANY)
  install(FILES "${package_dir}/copyright" "${package_dir}/changelog.Debian.gz"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel")

  # The manual page, compressed as Debian keeps them.
  execute_process(COMMAND gzip -9nc "${QUORVEL_APP_RESOURCES}/quorvel.1"
                  OUTPUT_FILE "${package_dir}/quorvel.1.gz" COMMAND_ERROR_IS_FATAL ANY)
  install(FILES "${package_dir}/quorvel.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/LICENSE" "${QUORVEL_APP_RESOURCES}/quorvel.1")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines below it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A black-and-white checkerboard turns about its centre while its squares
swell and shrink, in a small window of its own. START starts the animation
and Esc stops it; two boxes switch it to an upright pulsing zoom or to a
sheared, stretched board.")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Qt loads its window-system plugins at run time, where dpkg-shlibdeps cannot see them.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # The face that stands in for the window's Tahoma.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-wayland")
elseif(QUORVEL_BACKEND STREQUAL "win32")
  # Notepad before Windows 10 shows a file with Unix line ends as one long line.
  quorvel_readme_txt(windows CRLF)
  quorvel_text_file("${PROJECT_SOURCE_DIR}/LICENSE" "${CMAKE_BINARY_DIR}/package/LICENSE.txt" CRLF)
  install(FILES "${CMAKE_BINARY_DIR}/package/README.txt" "${CMAKE_BINARY_DIR}/package/LICENSE.txt"
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "quorvel-${PROJECT_VERSION}-windows-x86")
elseif(QUORVEL_BACKEND STREQUAL "web")
  # The linker writes quorvel.wasm beside quorvel.js; a Release link carries no debug sections.
  install(FILES "${CMAKE_BINARY_DIR}/index.html" "$<TARGET_FILE:quorvel>"
                "$<TARGET_FILE_DIR:quorvel>/quorvel.wasm" DESTINATION .)
  # The rest of the page: its style and script, manifest, icons and service worker.
  set(page_files ${QUORVEL_WEB_FILES} quorvel-sw.js)
  list(REMOVE_ITEM page_files index.html quorvel.js quorvel.wasm)
  list(TRANSFORM page_files PREPEND "${CMAKE_BINARY_DIR}/")
  install(FILES ${page_files} DESTINATION .)
  quorvel_readme_txt(web LF)
  install(FILES "${CMAKE_BINARY_DIR}/package/README.txt" DESTINATION .)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "quorvel-${PROJECT_VERSION}-web")
else()
  return()
endif()

include(CPack)
