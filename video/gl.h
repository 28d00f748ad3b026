// The picture output: a small OpenGL 3.2 core layer of its own (separate from the menus' GL back end)
// that draws the emulator's frame through four filters, makes textures and reads the picture back.
//
// [SECTION] Loader seam and GlFunctions
// [SECTION] GlRenderer state and filter modes
// [SECTION] Set-up (gl_renderer_init, gl_compile_shader)
// [SECTION] Drawing (gl_draw_game_frame, gl_clear_window, gl_create_rgba_texture, gl_read_pixels_rgba)
//
// Everything here runs on the main thread with the window's GL context current.
#pragma once
#include <SDL_opengl.h>  // GL types and constants only: every GL function is reached through GlFunctions
#include <cstdint>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Loader seam and GlFunctions
//-----------------------------------------------------------------------------

// The 27 GL entry points, in loading order: X(name, result type, parameter list).
// GL 1.x functions included: nothing is linked from libGL directly.
#define VIGIL_GL_FUNCTIONS(X)                                                                          \
    X(glCreateShader, GLuint, (GLenum type))                                                           \
    X(glShaderSource, void, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length)) \
    X(glCompileShader, void, (GLuint shader))                                                          \
    X(glGetShaderiv, void, (GLuint shader, GLenum pname, GLint* params))                               \
    X(glGetShaderInfoLog, void, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog))    \
    X(glCreateProgram, GLuint, (void))                                                                 \
    X(glAttachShader, void, (GLuint program, GLuint shader))                                           \
    X(glLinkProgram, void, (GLuint program))                                                           \
    X(glGetProgramiv, void, (GLuint program, GLenum pname, GLint* params))                             \
    X(glUseProgram, void, (GLuint program))                                                            \
    X(glGetUniformLocation, GLint, (GLuint program, const GLchar* name))                               \
    X(glUniform1i, void, (GLint location, GLint v0))                                                   \
    X(glUniform2f, void, (GLint location, GLfloat v0, GLfloat v1))                                     \
    X(glGenVertexArrays, void, (GLsizei n, GLuint* arrays))                                            \
    X(glBindVertexArray, void, (GLuint array))                                                         \
    X(glGenTextures, void, (GLsizei n, GLuint* textures))                                              \
    X(glBindTexture, void, (GLenum target, GLuint texture))                                            \
    X(glTexImage2D, void, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, \
                           GLint border, GLenum format, GLenum type, const void* pixels))              \
    X(glTexSubImage2D, void, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, \
                              GLsizei height, GLenum format, GLenum type, const void* pixels))         \
    X(glTexParameteri, void, (GLenum target, GLenum pname, GLint param))                               \
    X(glPixelStorei, void, (GLenum pname, GLint param))                                                \
    X(glActiveTexture, void, (GLenum texture))                                                         \
    X(glViewport, void, (GLint x, GLint y, GLsizei width, GLsizei height))                             \
    X(glDrawArrays, void, (GLenum mode, GLint first, GLsizei count))                                   \
    X(glClearColor, void, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                   \
    X(glClear, void, (GLbitfield mask))                                                                \
    X(glReadPixels, void, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))

#define VIGIL_GL_FIELD(name, ret, params) ret(APIENTRY* name) params = nullptr;
// The picture output's GL entry points, each an address obtained by its exact name.
struct GlFunctions {
    VIGIL_GL_FUNCTIONS(VIGIL_GL_FIELD)
};
#undef VIGIL_GL_FIELD

enum { GL_FUNCTION_COUNT = 27 };
// The names of GlFunctions' entry points, in table (and loading) order.
extern const char* const gl_function_names[GL_FUNCTION_COUNT];

// The loader seam: asked for every entry point by name; null means "missing".
// SDL_GL_GetProcAddress in the product. A test may replace it before gl_renderer_init (under GLX, SDL
// answers non-null even for names that do not exist, so a missing function can only be staged here).
using GlProcLoader = void* (*)(const char* name);
extern GlProcLoader gl_proc_loader;

// Filled by gl_renderer_init; used by the drawing operations below.
extern GlFunctions gl_functions;

//-----------------------------------------------------------------------------
// [SECTION] GlRenderer state and filter modes
//-----------------------------------------------------------------------------

// The settings' filter values. Every value other than 0, 1 and 2 draws CRT.
enum FilterMode : int32_t { FILTER_SHARP = 0, FILTER_SMOOTH = 1, FILTER_SCANLINES = 2, FILTER_CRT = 3, FILTER_COUNT };

// One filter's program: built from the one fragment source with the filter fixed at compile time.
// Its uniform locations are looked up in this order; -1 where the compiler dropped one.
struct GlFilterProgram {
    GLuint program = 0;  // 0 until built
    bool tried = false;  // built, or failed to build (a failure is not retried)
    bool linked = false;
    GLint loc_ts = -1;
    GLint loc_os = -1;
    GLint loc_origin = -1;
    GLint loc_t = -1;
};

// One program per filter; CRT, the kind of every other value, is the last.
enum { GL_FILTER_KINDS = FILTER_COUNT };
static_assert(GL_FILTER_KINDS == FILTER_CRT + 1, "one program kind per filter, CRT last");

// The program kind that draws a settings filter: 0, 1 and 2 their own, every other value CRT (3).
int gl_filter_kind(int32_t filter);

// The picture output's GL state; one instance, static lifetime.
struct GlRenderer {
    GlFilterProgram programs[GL_FILTER_KINDS];  // by gl_filter_kind
    GLuint vertex_shader = 0;  // shared by every program
    GLuint vertex_array = 0;   // empty: the corners come from the vertex index
    GLuint frame_texture = 0;  // storage allocated by gl_draw_game_frame, once per frame size
    int32_t texture_width = 0;      // the frame texture's stored size (0 x 0 at start)
    int32_t texture_height = 0;
    int64_t last_counter = -1;      // frame counter of the last upload (-1: none)
};

extern GlRenderer gl_renderer;

//-----------------------------------------------------------------------------
// [SECTION] Set-up
//-----------------------------------------------------------------------------

// Loads GlFunctions through gl_proc_loader, builds the program of the settings' filter and creates
// the empty vertex array and the frame texture. Call once, right after the window's GL context was
// made. False when an entry point is missing (one log line "sem NAME", later names not looked up) or
// the program does not link; what was created so far is left as it is.
bool gl_renderer_init();

// Builds one filter program that does not exist yet, the lowest kind first. True when it built one,
// false when every program was already there. The main loop calls it once per iteration after the
// first picture is shown, so that a later filter change never waits for a compile.
bool gl_build_next_program();

// Builds the program of one kind unless it was already tried; true when that program is linked.
bool gl_build_program(int kind);

// Compiles one shader; a failed compile logs "shader: <driver log>". Returns the shader's name either
// way (a failed compile then shows up as a failed link).
GLuint gl_compile_shader(GLenum type, const char* source);

//-----------------------------------------------------------------------------
// [SECTION] Drawing
//-----------------------------------------------------------------------------

// The output rectangle of a frame in the window (lower-left corner, size), all in window pixels.
struct GlRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Where a w x h frame lands in a W x H window: 8:7 pixel aspect when tv_aspect, whole multiples (at
// least 1) when integer_scale, centred (offsets negative when the picture overflows the window).
// w and h must not be 0.
GlRect gl_output_rect(int32_t window_w, int32_t window_h, int32_t frame_w, int32_t frame_h, bool tv_aspect,
                      bool integer_scale);

// Draws the emulator's latest frame (emu_get_frame) into the back buffer through the settings' filter,
// uploading it only when its counter changed. A filter whose program is not built yet is built now;
// one that fails to build draws nothing. Afterwards the viewport is the whole window again, no
// program or vertex array is bound, and the frame texture stays bound on the active unit 0.
// A frame of width or height 0 is not drawn.
void gl_draw_game_frame(int32_t window_w, int32_t window_h);

// Viewport to the whole window, cleared to opaque black.
void gl_clear_window(int32_t window_w, int32_t window_h);

// Tells pictures apart from frame counters: a new emulator frame (a new counter) gets a new picture
// id only when its size or one of its pixels differs from the frame seen before; a frame equal to
// the previous one keeps the id. Games show still pictures often (title screens, text boxes), and an
// unchanged id lets the loop keep the picture already on screen.
struct GlPictureWatch {
    std::vector<uint32_t> pixels;  // the last frame seen, as emu_get_frame gave it
    uint32_t width = 0, height = 0;
    int64_t counter = -1;  // its frame counter (-1: none seen)
    uint64_t id = 0;
};

extern GlPictureWatch gl_picture_watch;

// The picture id of the emulator's latest frame (emu_get_frame), kept in gl_picture_watch. Compares
// the pixels only once per new counter.
uint64_t gl_game_picture_id();

// A new GL_RGBA8 texture from `pixels` (RGBA bytes, rows top first, no gaps), filtered GL_LINEAR or
// GL_NEAREST, clamped at the edges. It stays bound and is never deleted here.
GLuint gl_create_rgba_texture(const uint8_t* pixels, int32_t width, int32_t height, bool linear);

// Copies the window's current read buffer (the back buffer) into `out`, a caller-owned buffer of
// width x height x 4 bytes: RGBA, bottom row first, rows packed without gaps.
void gl_read_pixels_rgba(int32_t width, int32_t height, uint8_t* out);
