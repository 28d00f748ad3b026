# Windows: the programs carry their own C and C++ runtime (libgcc, libstdc++ and winpthread linked
# statically), so the release folder needs no MinGW DLL; SDL2.dll is the one library beside them.
# No link time in the PE header: two builds of one commit are the same bytes.
if(MINGW)
  add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
  # Static archives only (zlib's libz.a, not its DLL); SDL 2 comes from its CMake package.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()
if(VIGIL_WIN_DEPS AND EXISTS ${VIGIL_WIN_DEPS}/bin/SDL2.dll)
  file(COPY ${VIGIL_WIN_DEPS}/bin/SDL2.dll DESTINATION ${CMAKE_BINARY_DIR}/bin)
endif()
