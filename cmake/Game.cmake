# Lays out the runnable game folder: programs at the top, shared libraries in DLL/,
# found through RPATH $ORIGIN/DLL. `cmake --install` produces the same shape.
# The build tree carries the install RUNPATH exactly (BUILD_WITH_INSTALL_RPATH): CMake's own build
# RUNPATH (the link folders, padded for the install-time rewrite) ends with an empty entry, which the loader reads as the current
# folder, so any libzstd.so.1 lying in the folder a tool is run from would be loaded into it.
set(VLM_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(VLM_TOOLS_DIR ${CMAKE_BINARY_DIR}/bin)
file(MAKE_DIRECTORY ${VLM_GAME_DIR}/DLL)

# A program of the game folder (VLMClient, VLMUpdater).
function(vlm_game_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VLM_GAME_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "\$ORIGIN/DLL")
  install(TARGETS ${target} RUNTIME DESTINATION .)
endfunction()

# A shared library of the game folder's DLL/ (Graphic, packager, socket).
function(vlm_game_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VLM_GAME_DIR}/DLL
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "\$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION DLL)
endfunction()

# A developer tool (zpk, contentgen): built beside the game folder (bin/ next to game/), using its
# libraries, found relative to the tool so that the build folder may move.
function(vlm_tool target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VLM_TOOLS_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "\$ORIGIN/../game/DLL")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake)

# Files of the game folder that come straight from the source tree, and its desktop entry, which
# names the folder itself: written here for the build's folder, at install time for the installed one.
function(vlm_game_files)
  configure_file(${PROJECT_SOURCE_DIR}/common/Velmora.ini ${VLM_GAME_DIR}/Velmora.ini COPYONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/common/Velmora.ini DESTINATION .)
  vlm_write_desktop_entry("${VLM_GAME_DIR}" "${VLM_GAME_DIR}/Velmora.desktop")
  set(staged "${CMAKE_BINARY_DIR}/install_desktop/Velmora.desktop")
  install(CODE "
    include(\"${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
    get_filename_component(vlm_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    vlm_write_desktop_entry(\"\${vlm_prefix}\" \"${staged}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}\" TYPE FILE FILES \"${staged}\"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)")
endfunction()
