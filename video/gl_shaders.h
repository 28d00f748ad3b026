// GLSL sources of the filter programs (GLSL 1.50, OpenGL 3.2 core).
#pragma once
#include <string>

extern const char* const gl_vertex_source;
extern const char* const gl_fragment_source;

// The fragment source with the filter fixed at compile time: the "#version" line, then
// "#define FILTER <kind>", then the rest. kind is 0 Sharp, 1 Smooth, 2 Scanlines or 3 CRT.
std::string gl_filter_fragment_source(int kind);
