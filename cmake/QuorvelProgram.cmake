# Makes target the program users run on this build's window system:
#
#   quorvel_program(target)
#
# It carries the window's layout (TFORM1, the very file every build reads) and the icon drawn by
# quorvel_program_icon() (cmake/QuorvelIcon.cmake, called before in the same directory), and on
# Windows the manifest and the version too; it lands at the top of the build tree
# (build/linux/quorvel, build/windows/quorvel.exe, build/web/index.html, the paths the README and
# the scripts name); and
# cmake --install puts it where a desktop finds it.
#
# Include this after QuorvelResources (and, for Windows, QuorvelWindowsResources).
include(GNUInstallDirs)

function(quorvel_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(QUORVEL_BACKEND STREQUAL "qt")
    # The layout and the icon go in as data: the program opens no file.
    quorvel_embed_resources(${target} TFORM1 ${QUORVEL_LAYOUT}
                            MAINICON ${QUORVEL_ICON_DIR}/quorvel-256.png)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    foreach(size IN LISTS QUORVEL_ICON_PNG_SIZES)
      install(FILES ${QUORVEL_ICON_DIR}/quorvel-${size}.png RENAME quorvel.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${QUORVEL_APP_RESOURCES}/quorvel.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  elseif(QUORVEL_BACKEND STREQUAL "win32")
    # The GUI subsystem (-mwindows), the C and C++ runtimes linked in, ASLR and DEP on. The
    # toolchain file links every executable statically with --dynamicbase and --nxcompat already;
    # they are repeated here because the shipped file must have them whatever
    # CMAKE_EXE_LINKER_FLAGS someone configures with.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    target_link_options(${target} PRIVATE -static -Wl,--dynamicbase,--nxcompat)
    # The oldest Windows the program is for, Vista, said in the header rather than left to
    # whichever runtime functions a toolchain happens to import (mingw-w64 12's take GetTickCount64,
    # 14's do not), so that every build is for the same Windows as its README.txt says. Only the
    # OS version: the subsystem version stays at 4.0, since Windows sizes the frames of programs
    # that declare subsystem 6.0 or later differently.
    target_link_options(${target} PRIVATE -Wl,--major-os-version,6,--minor-os-version,0)
    quorvel_windows_resources(${target} ICON "${QUORVEL_ICON_DIR}/quorvel.ico"
                                        LAYOUT "${QUORVEL_LAYOUT}")
    # The program alone at the top of the release's .zip (cmake/QuorvelPackage.cmake).
    install(TARGETS ${target} RUNTIME DESTINATION .)
  elseif(QUORVEL_BACKEND STREQUAL "web")
    # Three static files, build/web/index.html, quorvel.js and quorvel.wasm (platform/web/).
    quorvel_web_page(${target})
  else()
    message(FATAL_ERROR "quorvel_program: no program is made for the ${QUORVEL_BACKEND} backend")
  endif()
endfunction()
