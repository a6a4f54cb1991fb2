# The Windows resources of voxmere.exe, compiled with windres. Included where the target is
# defined, as a custom command's output can only be a source of a target of its own directory.
# The icon is the data directory's images/icon.ico; while there is none, a plain placeholder is
# generated in the build directory.
# The glob is checked again at every build, so an icon that appears later replaces the placeholder.
file(GLOB icon CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/images/icon.ico")
if(NOT icon)
  set(icon "${CMAKE_CURRENT_BINARY_DIR}/resources/placeholder/icon.ico")
  if(NOT EXISTS "${icon}")
    include("${PROJECT_SOURCE_DIR}/cmake/placeholder-icon.cmake")
    voxmere_write_placeholder_icon("${icon}")
  endif()
endif()
get_filename_component(icon_dir "${icon}" DIRECTORY)

# "1.09" is version 1.9: without the leading zero, which the resource compiler reads as octal.
math(EXPR version_minor "${PROJECT_VERSION_MINOR}")
set(resources "${CMAKE_CURRENT_BINARY_DIR}/resources/voxmere_resources.o")
add_custom_command(
  OUTPUT "${resources}"
  COMMAND "${CMAKE_RC_COMPILER}" -O coff
          -I "${icon_dir}" -I "${CMAKE_CURRENT_LIST_DIR}"
          "-DVOXMERE_VERSION_NUMBERS=${PROJECT_VERSION_MAJOR},${version_minor},0,0"
          "-DVOXMERE_VERSION_TEXT=\\\"${PROJECT_VERSION}\\\""
          "${CMAKE_CURRENT_LIST_DIR}/voxmere.rc" "${resources}"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/voxmere.rc" "${CMAKE_CURRENT_LIST_DIR}/voxmere.exe.manifest" "${icon}"
  COMMENT "Compiling the Windows resources"
  VERBATIM)
target_sources(voxmere PRIVATE "${resources}")
