# Windows: the executables carry the icon and the version as resources, and the program folder
# holds the executables with the shipped files beside them (scripts/package --windows adds the
# libraries and zips it).
set(VARNELO_APP_ID org.varnelo.varnelo CACHE INTERNAL "AppStream id")
target_compile_definitions(varnelo_model PRIVATE VARNELO_SHARE_FROM_BIN=".")

# The icon tool runs on the build machine, so it is built there too, with the host's Qt.
include(ExternalProject)
set(host_dir ${CMAKE_CURRENT_BINARY_DIR}/host-icon)
ExternalProject_Add(varnelo_host_icon_tool
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/host-icon
  BINARY_DIR ${host_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_CXX_COMPILER=c++
             -DVARNELO_ICON_SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/make_icon.cpp
  BUILD_BYPRODUCTS ${host_dir}/varnelo-make-icon
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD OFF)

set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(ico ${CMAKE_CURRENT_BINARY_DIR}/varnelo.ico)
add_custom_command(OUTPUT ${ico}
  COMMAND ${host_dir}/varnelo-make-icon ${icon_dir} ${VARNELO_APP_ID} ${ico}
  DEPENDS varnelo_host_icon_tool ${CMAKE_CURRENT_SOURCE_DIR}/make_icon.cpp
  COMMENT "Drawing the icon")
add_custom_target(varnelo_icons DEPENDS ${ico})

set(VARNELO_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
foreach(target IN ITEMS varnelo varnelo-cli)
  set(VARNELO_RC_NAME ${target})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/varnelo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${ico})
  add_dependencies(${target} varnelo_icons)
endforeach()

install(TARGETS varnelo-cli varnelo RUNTIME DESTINATION .)
get_property(runtime_files GLOBAL PROPERTY VARNELO_RUNTIME_FILES)
install(FILES ${runtime_files} DESTINATION .)
