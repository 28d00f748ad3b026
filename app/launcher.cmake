# The launcher executable `vigil-of-embers`: the main loop and the test mode (vigil_app, also
# linked by the tests and the benchmark) over every subsystem, plus the Windows resources.
# bin/vigil-of-embers runs the NES core beside it (core/CMakeLists.txt); its copy in
# bin/standin/ runs our own core.
function(vigil_add_launcher)
  set(app_dir ${CMAKE_SOURCE_DIR}/app)
  add_library(vigil_app STATIC ${app_dir}/app.cpp ${app_dir}/test_mode.cpp)
  target_include_directories(vigil_app PUBLIC ${CMAKE_SOURCE_DIR} /usr/include/imgui/backends)
  target_link_libraries(vigil_app
    PUBLIC vigil_core vigil_emu vigil_video vigil_rom vigil_input vigil_music vigil_ui
           PkgConfig::IMGUI SDL2::SDL2
    PRIVATE vigil_warnings)

  add_executable(vigil-of-embers ${app_dir}/main.cpp)
  target_link_libraries(vigil-of-embers PRIVATE vigil_app vigil_warnings)
  set_target_properties(vigil-of-embers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(TARGET vigil_user_core)
    add_dependencies(vigil-of-embers vigil_user_core)  # the core sits beside the executable
  endif()
  if(TARGET nestopia_libretro)
    # A copy beside our own core, for the tests: bin/standin/vigil-of-embers.
    add_dependencies(vigil-of-embers nestopia_libretro)
    add_custom_command(TARGET vigil-of-embers POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vigil-of-embers> ${VIGIL_STANDIN_DIR}/vigil-of-embers${CMAKE_EXECUTABLE_SUFFIX})
    set(VIGIL_STANDIN_LAUNCHER ${VIGIL_STANDIN_DIR}/vigil-of-embers${CMAKE_EXECUTABLE_SUFFIX}
        CACHE INTERNAL "the launcher beside our core")
  endif()

  if(WIN32)
    # Icon group 1, the version record and the manifest (per-monitor DPI, UTF-8 code page).
    target_sources(vigil-of-embers PRIVATE ${app_dir}/win/vigil.rc)
    set_target_properties(vigil-of-embers PROPERTIES WIN32_EXECUTABLE ON)
    if(MSVC)
      target_link_options(vigil-of-embers PRIVATE /MANIFEST:NO)  # the .rc carries our own
    endif()
  endif()
endfunction()
