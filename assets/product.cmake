# The product build: -DVIGIL_PRODUCT_DATA=<folder> embeds the product's own files in place of
# the stand-ins. Every embedded file found in the folder under its own name is checked here, at
# configure time, and taken; the others stay stand-ins. "vigil.ico", the Windows build's icon
# group, is handed on as VIGIL_PRODUCT_ICO (empty: the Windows build makes a stand-in).
# Included from assets/CMakeLists.txt; sets vigil_product_<name> to the path of each file taken.
set(VIGIL_PRODUCT_DATA "" CACHE PATH "Folder of the product's own data files (empty: stand-ins only)")

set(vigil_product_names hack.bps musica.json fundo.png logo.png PlayfairDisplaySC-Regular.ttf icon.bmp vigil.ico)

# Builds the checker for the build machine itself, apart from this build's compiler and
# toolchain (a cross build's compiler makes programs this machine cannot run), and runs it over
# the files; a bad file stops the configure step with the checker's lines.
function(vigil_check_product_files)
  set(dir ${CMAKE_BINARY_DIR}/product-check)
  set(host_env ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
      --unset=CMAKE_TOOLCHAIN_FILE --unset=CMAKE_PREFIX_PATH --unset=SDL2_DIR)
  set(generator -G ${CMAKE_GENERATOR})
  if(CMAKE_MAKE_PROGRAM)
    list(APPEND generator -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
  endif()
  execute_process(COMMAND ${host_env} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/tools/product_check -B ${dir} ${generator}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    execute_process(COMMAND ${host_env} ${CMAKE_COMMAND} --build ${dir} --config Release
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Cannot build the product file checker (tools/product_check):\n${out}")
  endif()
  execute_process(COMMAND ${dir}/vigil_product_check ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REGEX REPLACE "([^\n]+)" "  \\1" out "${out}")  # indented lines are printed as they stand
    message(FATAL_ERROR "Damaged product file in VIGIL_PRODUCT_DATA:\n${out}")
  endif()
endfunction()

if(VIGIL_PRODUCT_DATA)
  get_filename_component(product_dir "${VIGIL_PRODUCT_DATA}" ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
  if(NOT IS_DIRECTORY "${product_dir}")
    message(FATAL_ERROR "VIGIL_PRODUCT_DATA: no folder ${product_dir}")
  endif()
  # A file added to or removed from the folder, or a product file changed, configures again at
  # the next build: the new file is checked before it is embedded.
  file(GLOB vigil_product_listing CONFIGURE_DEPENDS "${product_dir}/*")
  set(check_args)
  foreach(name ${vigil_product_names})
    set(path "${product_dir}/${name}")
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      set(vigil_product_${name} "${path}")
      list(APPEND check_args "${name}=${path}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
  endforeach()
  if(check_args)
    vigil_check_product_files(${check_args})
  endif()
  foreach(name ${vigil_product_names})
    set(what "Embedded ${name}")
    if(name STREQUAL "vigil.ico")
      set(what "Icon group ${name} (Windows build)")
    endif()
    if(DEFINED vigil_product_${name})
      message(STATUS "${what}: the product's, ${vigil_product_${name}}")
    else()
      message(STATUS "${what}: stand-in")
    endif()
  endforeach()
else()
  message(STATUS "Embedded files: stand-ins only (VIGIL_PRODUCT_DATA is not set)")
endif()
set(VIGIL_PRODUCT_ICO "${vigil_product_vigil.ico}" CACHE INTERNAL "the product's icon group; empty: a stand-in")
