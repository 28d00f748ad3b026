// GLSL sources of the one filter program (GLSL 1.50, OpenGL 3.2 core).
#pragma once

extern const char* const gl_vertex_source;
extern const char* const gl_fragment_source;
