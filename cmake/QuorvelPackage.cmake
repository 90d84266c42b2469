# What a release hands out besides the .debs, packed by CPack from the install rules
# (scripts/release.sh runs it):
#   windows preset  quorvel-VERSION-windows-x86.zip: quorvel.exe, README.txt and LICENSE.txt
#                   (Windows line ends)
#   web preset      quorvel-VERSION-web.zip: the page, index.html with its style, script, manifest,
#                   icons and service worker, quorvel.js and quorvel.wasm, to put on any static
#                   web server, with README.txt and LICENSE.txt
# Binaries are stripped as they are packed; the build's own keep what the linker gave them.
# The Linux program's .deb is made by debian/ instead, from the same install rules; its backend's
# hook adds only the AppStream metainfo, and packs nothing here.
# Included from the top-level CMakeLists.txt after every target is made; what differs between
# the backends is each one's quorvel_backend_package() in platform/<backend>/CMakeLists.txt.

# The public addresses the package names. They are placeholders (.invalid names nothing) until the
# project has a home: set them when configuring a release for the world.
set(QUORVEL_HOMEPAGE "https://quorvel.invalid/" CACHE STRING "The project's home page")
set(QUORVEL_SCREENSHOT_URL "https://quorvel.invalid/screenshot-linux.png" CACHE STRING
    "Where docs/screenshot-linux.png is published, for software centres")
# The AppStream component id: reverse DNS of the home page's domain, and never changed afterwards.
set(QUORVEL_APP_ID "invalid.quorvel.Quorvel" CACHE STRING "AppStream id of the program")
# The day this version was released, as the metainfo's release entry gives it; debian/changelog's
# entry for the version gives the same day (a release test holds the two together).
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

# The backend's file, as its quorvel_backend_package() says (cmake/QuorvelBackend.cmake); a
# backend without one packs nothing.
if(NOT COMMAND quorvel_backend_package)
  return()
endif()
quorvel_backend_package()

if(CPACK_GENERATOR)
  include(CPack)
endif()
