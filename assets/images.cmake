# The menus' stand-in pictures (backdrop, logo, icon), drawn at build time by tools/make_images.cpp
# with the display font. Included from assets/CMakeLists.txt, where ${gen} is the output folder.
vigil_add_build_tool(vigil_make_images ${CMAKE_SOURCE_DIR}/tools/make_images.cpp LIBS stb m)

add_custom_command(OUTPUT ${gen}/fundo.png ${gen}/logo.png ${gen}/icon.bmp
  COMMAND vigil_make_images ${VIGIL_DISPLAY_FONT} ${gen}
  DEPENDS vigil_make_images ${VIGIL_DISPLAY_FONT}
  COMMENT "Drawing the menu pictures")
add_custom_target(vigil_make_images_run DEPENDS ${gen}/fundo.png ${gen}/logo.png ${gen}/icon.bmp)
