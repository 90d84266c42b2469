# The program's resources (app/resources): the window's layout, which every build reads, the
# manifest, the version template and the desktop entry. The icon is drawn by the build
# (cmake/QuorvelIcon.cmake).
set(QUORVEL_APP_RESOURCES "${CMAKE_CURRENT_LIST_DIR}/../app/resources")
cmake_path(NORMAL_PATH QUORVEL_APP_RESOURCES)
set(QUORVEL_LAYOUT "${QUORVEL_APP_RESOURCES}/Form1.layout")

# Builds named resources into a target as data: quorvel_embed_resources(target NAME file ...).
# The program then reads them through native::FindResource and opens no file at run time. The table
# is written at build time (cmake/QuorvelEmbed.cmake), so a file made by the build can be embedded
# and a changed file is picked up without configuring again.
function(quorvel_embed_resources target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QuorvelEmbed.cmake")
  set(files "")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name file)
    list(APPEND files "${file}")
  endwhile()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DOUT=${out}" -P "${script}" -- ${ARGN}
    DEPENDS "${script}" ${files}
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
