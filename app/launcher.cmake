# The launcher executable `vigil-of-embers`: the main loop and the test mode (vigil_app, also
# linked by the tests and the benchmark) over every subsystem, plus the Windows resources.
# bin/vigil-of-embers runs the NES core beside it (core/CMakeLists.txt); its copy in
# bin/standin/ runs our own core.
function(vigil_add_launcher)
  set(app_dir ${CMAKE_SOURCE_DIR}/app)
  add_library(vigil_app STATIC ${app_dir}/app.cpp ${app_dir}/test_mode.cpp)
  target_include_directories(vigil_app PUBLIC ${CMAKE_SOURCE_DIR} ${IMGUI_INCLUDEDIR}/backends)
  target_link_libraries(vigil_app
    PUBLIC vigil_core vigil_emu vigil_video vigil_rom vigil_input vigil_music vigil_ui
           PkgConfig::IMGUI SDL2::SDL2
    PRIVATE vigil_warnings)

  add_executable(vigil-of-embers ${app_dir}/main.cpp)
  target_link_libraries(vigil-of-embers PRIVATE vigil_app vigil_warnings)
  set_target_properties(vigil-of-embers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_dependencies(vigil-of-embers vigil_user_core)  # the core sits beside the executable
  if(NOT CMAKE_CROSSCOMPILING)
    # A copy beside our own core, for the Linux tests: bin/standin/vigil-of-embers.
    add_dependencies(vigil-of-embers nestopia_libretro)
    add_custom_command(TARGET vigil-of-embers POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vigil-of-embers> ${VIGIL_STANDIN_DIR}/vigil-of-embers${CMAKE_EXECUTABLE_SUFFIX})
    set(VIGIL_STANDIN_LAUNCHER ${VIGIL_STANDIN_DIR}/vigil-of-embers${CMAKE_EXECUTABLE_SUFFIX}
        CACHE INTERNAL "the launcher beside our core")
  endif()

  if(WIN32)
    # Icon group 1, the version record and the manifest (per-monitor DPI, UTF-8 code page). The
    # icon group is the product's vigil.ico when it has one (VIGIL_PRODUCT_ICO), else one made from
    # the stand-in icon picture; either way the resource script finds it in the build's app/win/.
    set(win_gen ${CMAKE_BINARY_DIR}/app/win)
    file(MAKE_DIRECTORY ${win_gen})
    if(VIGIL_PRODUCT_ICO)
      add_custom_command(OUTPUT ${win_gen}/vigil.ico
        COMMAND ${CMAKE_COMMAND} -E copy ${VIGIL_PRODUCT_ICO} ${win_gen}/vigil.ico
        DEPENDS ${VIGIL_PRODUCT_ICO})
      add_custom_target(vigil_ico DEPENDS ${win_gen}/vigil.ico)
    else()
      set(icon_picture ${CMAKE_BINARY_DIR}/assets/icon.bmp)
      add_custom_command(OUTPUT ${win_gen}/vigil.ico
        COMMAND vigil_make_ico ${icon_picture} ${win_gen}/vigil.ico 16 24 32 48 64 128 256
        DEPENDS vigil_make_ico ${icon_picture}
        COMMENT "Making the stand-in icon group")
      add_custom_target(vigil_ico DEPENDS ${win_gen}/vigil.ico)
      add_dependencies(vigil_ico vigil_make_images_run)
    endif()
    add_dependencies(vigil-of-embers vigil_ico)
    target_sources(vigil-of-embers PRIVATE ${app_dir}/win/vigil.rc)
    set_source_files_properties(${app_dir}/win/vigil.rc PROPERTIES
      INCLUDE_DIRECTORIES ${win_gen} OBJECT_DEPENDS ${win_gen}/vigil.ico)
    set_target_properties(vigil-of-embers PROPERTIES WIN32_EXECUTABLE ON)
    if(MSVC)
      target_link_options(vigil-of-embers PRIVATE /MANIFEST:NO)  # the .rc carries our own
    endif()
  endif()
endfunction()
