# The stand-in ROM data, made at build time: the stand-in game's program is assembled from
# assets/standin/ with cc65's ca65 and ld65, then tools/make_standin.cpp makes hack.bps (embedded)
# and, for the tests and the demo, the stand-in base image (as the player would offer it) and the
# game. Included from assets/CMakeLists.txt, where ${gen} is the output folder.
find_program(VIGIL_CA65 ca65)
find_program(VIGIL_LD65 ld65)
if(NOT VIGIL_CA65 OR NOT VIGIL_LD65)
  message(FATAL_ERROR "ca65 and ld65 (Debian package cc65) are needed to build the stand-in game; run tools/setup.sh")
endif()

set(standin_src ${CMAKE_CURRENT_SOURCE_DIR}/standin)
# vigil_assemble_standin(NAME [ca65 options...]): ${gen}/NAME.nes from game.s.
function(vigil_assemble_standin name)
  add_custom_command(OUTPUT ${gen}/${name}.nes
    COMMAND ${VIGIL_CA65} ${ARGN} -I ${standin_src} -o ${gen}/${name}.o ${standin_src}/game.s
    COMMAND ${VIGIL_LD65} -C ${standin_src}/game.cfg -o ${gen}/${name}.nes ${gen}/${name}.o
    DEPENDS ${standin_src}/game.s ${standin_src}/hardware.inc ${standin_src}/game.cfg
    COMMENT "Assembling ${name}.nes")
endfunction()
vigil_assemble_standin(standin-program)

vigil_add_build_tool(vigil_make_standin ${CMAKE_SOURCE_DIR}/tools/make_standin.cpp ${CMAKE_SOURCE_DIR}/rom/crc32.cpp
                     ${CMAKE_SOURCE_DIR}/platform/files.cpp
                     INCLUDES ${CMAKE_SOURCE_DIR})

set(VIGIL_STANDIN_BASE ${gen}/standin-base.nes CACHE INTERNAL "stand-in base image, headerless")
set(VIGIL_STANDIN_GAME ${gen}/standin-game.nes CACHE INTERNAL "stand-in game, what hack.bps makes")
add_custom_command(OUTPUT ${gen}/hack.bps ${gen}/standin-base.nes ${gen}/standin-base-headered.nes ${gen}/standin-game.nes
  COMMAND vigil_make_standin ${gen} ${gen}/standin-program.nes
  DEPENDS vigil_make_standin ${gen}/standin-program.nes
  COMMENT "Making the stand-in base image, game and hack.bps")
add_custom_target(vigil_make_hack DEPENDS ${gen}/hack.bps ${gen}/standin-base.nes
  ${gen}/standin-base-headered.nes ${gen}/standin-game.nes)

# A variant for the benchmarks: the same program assembled with -D MOVING (its picture changes every
# frame), laid out as the game and given the game's CRC-32 through four bytes of a bank the program
# never maps, so that the launcher takes it as the installed game.
vigil_assemble_standin(standin-moving-program -D MOVING)
set(VIGIL_STANDIN_MOVING ${gen}/standin-moving-game.nes CACHE INTERNAL
    "stand-in game whose picture changes every frame, with the stand-in game's CRC-32")
add_custom_command(OUTPUT ${gen}/standin-moving-game.nes
  COMMAND vigil_make_standin --same-crc ${gen}/standin-moving-game.nes ${gen}/standin-moving-program.nes
          ${gen}/standin-game.nes
  DEPENDS vigil_make_standin ${gen}/standin-moving-program.nes ${gen}/standin-game.nes
  COMMENT "Making the stand-in game's moving variant")
add_custom_target(vigil_make_moving_game DEPENDS ${gen}/standin-moving-game.nes)
