# The program icon, drawn at build time from one frame of the program's own engine: framepic writes
# the frame, tools/make_icon.py (with Pillow) makes the files.
#
#   quorvel_program_icon()
#
# Makes ${QUORVEL_ICON_DIR}/quorvel.ico (16, 24, 32, 48 px as 32-bit DIBs, 256 px as PNG) and
# ${QUORVEL_ICON_DIR}/quorvel-SIZE.png for every size in QUORVEL_ICON_PNG_SIZES, the sizes of a
# desktop's hicolor icon theme. Call it in the directory of the target that carries the icon, so
# that target's build steps can depend on the files.

# Spin frame 4: a few large, tilted squares, still a checkerboard when shrunk to 16 pixels.
set(QUORVEL_ICON_FRAME 4)
set(QUORVEL_ICON_PNG_SIZES 16 24 32 48 64 128 256)
# Where the files are made, known to every folder from here on.
set(QUORVEL_ICON_DIR "${CMAKE_BINARY_DIR}/app/icon")

function(quorvel_program_icon)
  quorvel_find_python(python MODULES PIL)
  set(dir "${QUORVEL_ICON_DIR}")
  if(CMAKE_CROSSCOMPILING)
    # framepic has to run on the build machine (cmake/QuorvelHostTools.cmake).
    set(framepic "${QUORVEL_HOST_TOOLS_DIR}/framepic")
    set(framepic_target host_tools)
  else()
    set(framepic "$<TARGET_FILE:framepic>")
    set(framepic_target framepic)
  endif()

  set(script "${PROJECT_SOURCE_DIR}/tools/make_icon.py")
  set(outputs "${dir}/quorvel.ico")
  set(png_args "")
  foreach(size IN LISTS QUORVEL_ICON_PNG_SIZES)
    list(APPEND outputs "${dir}/quorvel-${size}.png")
    list(APPEND png_args --png ${size} "${dir}/quorvel-${size}.png")
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${framepic}" --block 1 --setting spin ${QUORVEL_ICON_FRAME} "${dir}/frame.ppm"
    COMMAND "${python}" "${script}" "${dir}/frame.ppm" --ico "${dir}/quorvel.ico"
            ${png_args}
    DEPENDS ${framepic_target} "${framepic}" "${script}"
    BYPRODUCTS "${dir}/frame.ppm"
    COMMENT "Drawing the program icon from frame ${QUORVEL_ICON_FRAME}"
    VERBATIM)
  add_custom_target(quorvel_icon DEPENDS ${outputs})
endfunction()
