# Compiles a program's UTF-8 resource script into an object linked into the
# program. The directories of the shared VERSIONINFO block are always
# searched, so every script can include version_info.rc.
function(orvi_add_resources target rc_file)
  cmake_parse_arguments(arg "" "" "INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(name ${rc_file} NAME_WE)
  set(res_obj ${CMAKE_CURRENT_BINARY_DIR}/${name}_res.o)
  set(include_flags)
  foreach(dir ${arg_INCLUDES} ${ORVI_VERSION_RC_INCLUDES})
    list(APPEND include_flags -I ${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${res_obj}
    COMMAND ${CMAKE_RC_COMPILER} --codepage=65001 ${include_flags} -O coff -i ${rc_file} -o ${res_obj}
    DEPENDS ${rc_file} ${arg_DEPENDS} ${ORVI_VERSION_RC_DEPENDS}
    COMMENT "Compiling the resource script ${name}.rc")
  target_sources(${target} PRIVATE ${res_obj})
endfunction()
