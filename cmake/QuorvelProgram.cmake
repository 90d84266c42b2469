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
  # What the program is on this window system: the backend's own (cmake/QuorvelBackend.cmake).
  quorvel_backend_program(${target})
endfunction()
