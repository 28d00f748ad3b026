# The stand-in ROM data, made at build time by tools/make_standin.cpp: hack.bps (embedded), and
# for the tests and the demo the stand-in base image (as the player would offer it) and the game.
# Included from assets/CMakeLists.txt, where ${gen} is the output folder.
add_executable(vigil_make_standin ${CMAKE_SOURCE_DIR}/tools/make_standin.cpp ${CMAKE_SOURCE_DIR}/rom/crc32.cpp)
target_include_directories(vigil_make_standin PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(vigil_make_standin PRIVATE vigil_warnings)
set_target_properties(vigil_make_standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(VIGIL_STANDIN_BASE ${gen}/standin-base.nes CACHE INTERNAL "stand-in base image, headerless")
add_custom_command(OUTPUT ${gen}/hack.bps ${gen}/standin-base.nes ${gen}/standin-base-headered.nes ${gen}/standin-game.nes
  COMMAND vigil_make_standin ${gen}
  DEPENDS vigil_make_standin
  COMMENT "Making the stand-in base image, game and hack.bps")
add_custom_target(vigil_make_hack DEPENDS ${gen}/hack.bps ${gen}/standin-base.nes
  ${gen}/standin-base-headered.nes ${gen}/standin-game.nes)
