# The stand-in ROM data, made at build time by tools/make_standin.cpp: hack.bps (embedded), and
# for the tests and the demo the stand-in base image (as the player would offer it) and the game.
# Included from assets/CMakeLists.txt, where ${gen} is the output folder.
vigil_add_build_tool(vigil_make_standin ${CMAKE_SOURCE_DIR}/tools/make_standin.cpp ${CMAKE_SOURCE_DIR}/rom/crc32.cpp
                     INCLUDES ${CMAKE_SOURCE_DIR})

set(VIGIL_STANDIN_BASE ${gen}/standin-base.nes CACHE INTERNAL "stand-in base image, headerless")
add_custom_command(OUTPUT ${gen}/hack.bps ${gen}/standin-base.nes ${gen}/standin-base-headered.nes ${gen}/standin-game.nes
  COMMAND vigil_make_standin ${gen}
  DEPENDS vigil_make_standin
  COMMENT "Making the stand-in base image, game and hack.bps")
add_custom_target(vigil_make_hack DEPENDS ${gen}/hack.bps ${gen}/standin-base.nes
  ${gen}/standin-base-headered.nes ${gen}/standin-game.nes)
