# The program icon, drawn at build time from one frame of the program's own engine: framepic writes
# the frame, tools/make_icon.py (standard library only) makes the files.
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

function(quorvel_program_icon)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/icon")
  if(CMAKE_CROSSCOMPILING)
    # framepic has to run on the build machine: a small build of it with the host's compiler.
    include(ExternalProject)
    set(host "${CMAKE_BINARY_DIR}/host-tools")
    set(framepic "${host}/tools/framepic")
    # Make's own command keeps the parallel build's job server.
    if(CMAKE_GENERATOR MATCHES "Makefiles")
      set(host_build "$(MAKE)")
    else()
      set(host_build "${CMAKE_COMMAND}" --build "${host}" --target)
    endif()
    ExternalProject_Add(host_framepic
      SOURCE_DIR "${PROJECT_SOURCE_DIR}"
      BINARY_DIR "${host}"
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BACKEND=headless -DQUORVEL_TESTS=OFF
                 -DQUORVEL_BENCH=OFF
      BUILD_COMMAND ${host_build} framepic
      # The engine's sources are not known here: let the host build decide whether it is current.
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS "${framepic}"
      INSTALL_COMMAND "")
    set(framepic_target host_framepic)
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
    COMMAND "${Python3_EXECUTABLE}" "${script}" "${dir}/frame.ppm" --ico "${dir}/quorvel.ico"
            ${png_args}
    DEPENDS ${framepic_target} "${framepic}" "${script}"
    BYPRODUCTS "${dir}/frame.ppm"
    COMMENT "Drawing the program icon from frame ${QUORVEL_ICON_FRAME}"
    VERBATIM)
  add_custom_target(quorvel_icon DEPENDS ${outputs})
  set(QUORVEL_ICON_DIR "${dir}" CACHE INTERNAL "")
endfunction()
