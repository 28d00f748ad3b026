// The picture output: GL loader, the filter program, drawing the game frame, textures, read-back.
//
// [SECTION] Loader
// [SECTION] Set-up
// [SECTION] Output rectangle
// [SECTION] Drawing
#include "video/gl.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "app/settings.h"
#include "emu/emu.h"
#include "video/gl_shaders.h"

//-----------------------------------------------------------------------------
// [SECTION] Loader
//-----------------------------------------------------------------------------

#define VIGIL_GL_NAME(name, ret, params) #name,
// Made from the same table as the fields of GlFunctions, so names and fields cannot get out of
// step.
const char* const gl_function_names[GL_FUNCTION_COUNT] = {VIGIL_GL_FUNCTIONS(VIGIL_GL_NAME)};
#undef VIGIL_GL_NAME

#define VIGIL_GL_COUNT(name, ret, params) +1
// The table expands to 0 +1 +1 and so on. An entry added or removed without changing
// GL_FUNCTION_COUNT stops the build here.
static_assert(0 VIGIL_GL_FUNCTIONS(VIGIL_GL_COUNT) == GL_FUNCTION_COUNT, "GlFunctions has 27 entries");
#undef VIGIL_GL_COUNT

// SDL declares its function with its own calling convention, SDLCALL; this wrapper has the plain
// type that GlProcLoader expects.
static void* sdl_proc_address(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

GlProcLoader gl_proc_loader = sdl_proc_address;
GlFunctions gl_functions;
GlRenderer gl_renderer;

// Stores one looked-up address into its typed slot; false (and one log line) when it is missing.
template <typename Fn>
static bool load_one(Fn& slot, const char* name) {
    void* address = gl_proc_loader(name);
    if (!address) {
        SDL_Log("sem %s", name);
        return false;
    }
    slot = reinterpret_cast<Fn>(address);
    return true;
}

// In table order; stops at the first missing name, so the later ones are not looked up.
static bool load_functions() {
// Each expansion contains a return from load_functions itself. Entries loaded before a missing one
// keep their addresses; the rest stay null.
#define VIGIL_GL_LOAD(name, ret, params) \
    if (!load_one(gl_functions.name, #name)) return false;
    VIGIL_GL_FUNCTIONS(VIGIL_GL_LOAD)
#undef VIGIL_GL_LOAD
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Set-up
//-----------------------------------------------------------------------------

GLuint gl_compile_shader(GLenum type, const char* source) {
    const GlFunctions& g = gl_functions;
    GLuint shader = g.glCreateShader(type);
    // A null length array tells GL that the source ends at its terminating zero.
    g.glShaderSource(shader, 1, &source, nullptr);
    g.glCompileShader(shader);
    GLint ok = 0;
    g.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        // Zeroed, so an empty string is logged if the driver writes nothing. A log longer than
        // 2047 characters is cut.
        char log[2048] = {};
        g.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        SDL_Log("shader: %s", log);
    }
    return shader;
}

// The result is always 0 to 3, whatever the settings hold (7 and -1 both give 3), so callers may
// index GlRenderer::programs with it unchecked.
int gl_filter_kind(int32_t filter) {
    return filter == FILTER_SHARP || filter == FILTER_SMOOTH || filter == FILTER_SCANLINES ? int(filter)
                                                                                            : int(FILTER_CRT);
}

bool gl_build_program(int kind) {
    const GlFunctions& g = gl_functions;
    GlRenderer& r = gl_renderer;
    GlFilterProgram& p = r.programs[kind];
    // gl_draw_game_frame comes through here for each frame it draws, so a kind already tried costs
    // just this test. The kind is used as an index as it is and must be below GL_FILTER_KINDS.
    if (p.tried)
        return p.linked;
    // Set before any work, so the early return of a failed link also counts as tried.
    p.tried = true;
    // Compiled with the first program and reused by the later ones.
    if (r.vertex_shader == 0)
        r.vertex_shader = gl_compile_shader(GL_VERTEX_SHADER, gl_vertex_source);
    p.program = g.glCreateProgram();
    g.glAttachShader(p.program, r.vertex_shader);
    // The named string keeps the characters alive while gl_compile_shader reads them through
    // c_str.
    const std::string fragment = gl_filter_fragment_source(kind);
    g.glAttachShader(p.program, gl_compile_shader(GL_FRAGMENT_SHADER, fragment.c_str()));
    g.glLinkProgram(p.program);
    GLint linked = 0;
    g.glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
    if (linked == 0)
        return false;  // a failed compile already logged its reason
    // Locations exist only after a successful link. One that stays -1 does no harm: GL ignores
    // glUniform calls on it.
    p.loc_ts = g.glGetUniformLocation(p.program, "ts");
    p.loc_os = g.glGetUniformLocation(p.program, "os");
    p.loc_origin = g.glGetUniformLocation(p.program, "origin");
    p.loc_t = g.glGetUniformLocation(p.program, "t");
    p.linked = true;
    return true;
}

bool gl_build_next_program() {
    for (int kind = 0; kind < GL_FILTER_KINDS; ++kind) {
        // Tests tried, not linked, so a kind that failed is passed over and the caller's calls
        // come to an end. If gl_renderer_init built kind 3, three calls build 0, 1 and 2 and the
        // fourth returns false.
        if (!gl_renderer.programs[kind].tried) {
            gl_build_program(kind);
            return true;
        }
    }
    return false;
}

bool gl_renderer_init() {
    // Must come first: everything after it calls through gl_functions, whose entries are null
    // until loaded.
    if (!load_functions())
        return false;
    GlRenderer& r = gl_renderer;
    if (!gl_build_program(gl_filter_kind(Settings.filter)))
        return false;
    // A core profile refuses to draw without a bound vertex array, even when no vertex attributes
    // are used.
    gl_functions.glGenVertexArrays(1, &r.vertex_array);
    gl_functions.glGenTextures(1, &r.frame_texture);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Output rectangle
//-----------------------------------------------------------------------------

GlRect gl_output_rect(int32_t window_w, int32_t window_h, int32_t frame_w, int32_t frame_h, bool tv_aspect,
                      bool integer_scale) {
    const double pw = tv_aspect ? frame_w * 1.1428571428571428 : double(frame_w);  // 8:7 pixels
    const double h = frame_h;
    const double sx = window_w / pw, sy = window_h / h;
    // The smaller ratio fits both directions. A 256 x 224 frame with tv_aspect in a 1920 x 1080
    // window: pw is 292.57, the ratios are 6.56 and 4.82, so the picture is 1411 x 1080 at x 254.
    double s = sx < sy ? sx : sy;
    if (integer_scale) {
        // In the same example the scale drops from 4.82 to 4, giving 1170 x 896 at (375, 92).
        s = SDL_floor(s);
        if (s < 1)
            s = 1;  // even scale 1 may overflow the window; it stays centred
    }
    GlRect r;
    r.width = int32_t(SDL_lround(pw * s));
    r.height = int32_t(SDL_lround(h * s));
    // Negative when the picture is larger than the window: 256 px in 200 gives -28. An odd
    // remainder leaves one side a pixel wider.
    r.x = (window_w - r.width) / 2;
    r.y = (window_h - r.height) / 2;
    return r;
}

//-----------------------------------------------------------------------------
// [SECTION] Drawing
//-----------------------------------------------------------------------------

// Allocates the frame texture's storage for a new frame size; the next frame is then always uploaded.
static void reallocate_frame_texture(int32_t w, int32_t h) {
    // Works on whatever texture is bound to the active unit, so the caller binds frame_texture
    // first.
    const GlFunctions& g = gl_functions;
    gl_renderer.texture_width = w;
    gl_renderer.texture_height = h;
    // GL's default minifying filter expects mipmaps. Only level 0 is stored here, so without this
    // the texture would be incomplete and could not be sampled.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer reserves storage without filling it; the contents are undefined until the
    // upload that follows.
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl_renderer.last_counter = -1;
}

void gl_draw_game_frame(int32_t window_w, int32_t window_h) {
    uint32_t fw = 0, fh = 0;
    uint64_t counter = 0;
    const uint32_t* pixels = emu_get_frame(fw, fh, counter);
    if (fw == 0 || fh == 0)
        return;  // nothing to show, and the rectangle would divide by zero
    const int32_t w = int32_t(fw), h = int32_t(fh);
    const GlFunctions& g = gl_functions;
    GlRenderer& r = gl_renderer;

    // Unit and texture are set before the size check and the upload, because both the reallocation
    // and glTexSubImage2D act on the current binding.
    g.glActiveTexture(GL_TEXTURE0);
    g.glBindTexture(GL_TEXTURE_2D, r.frame_texture);
    if (w != r.texture_width || h != r.texture_height)
        reallocate_frame_texture(w, h);
    // An unchanged counter skips the upload only; the stored picture is still drawn, so a changed
    // window size or filter shows at once.
    if (int64_t(counter) != r.last_counter) {
        // 0xAARRGGBB words lie in memory as B, G, R, A on a little-endian machine; rows are packed.
        g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.texture_width, r.texture_height, GL_BGRA, GL_UNSIGNED_BYTE,
                          pixels);
        r.last_counter = int64_t(counter);
    }

    const int kind = gl_filter_kind(Settings.filter);
    if (!gl_build_program(kind))
        return;  // cannot happen with a driver that built the first one; nothing to draw with
    const GlFilterProgram& p = r.programs[kind];
    const GlRect out = gl_output_rect(window_w, window_h, w, h, Settings.tv_aspect, Settings.integer_scale);
    g.glViewport(out.x, out.y, out.width, out.height);
    // glUniform calls write to the program in use, so this must come before them. t gets 0, the
    // texture unit made active above.
    g.glUseProgram(p.program);
    g.glUniform1i(p.loc_t, 0);
    // ts receives the frame's size in texels, os the size of the output rectangle and origin its
    // lower-left corner in window pixels.
    g.glUniform2f(p.loc_ts, float(w), float(h));
    g.glUniform2f(p.loc_os, float(out.width), float(out.height));
    g.glUniform2f(p.loc_origin, float(out.x), float(out.y));
    g.glBindVertexArray(r.vertex_array);
    // Four vertices with no buffer behind them form two triangles.
    g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g.glBindVertexArray(0);
    g.glUseProgram(0);
    g.glViewport(0, 0, window_w, window_h);  // the menus drawn next cover the whole window
}

// Has to run before gl_draw_game_frame: glClear is not limited by the viewport and wipes the whole
// buffer, and the bars around a smaller picture are what it leaves.
void gl_clear_window(int32_t window_w, int32_t window_h) {
    const GlFunctions& g = gl_functions;
    g.glViewport(0, 0, window_w, window_h);
    g.glClearColor(0, 0, 0, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
}

GlPictureWatch gl_picture_watch;

uint64_t gl_game_picture_id() {
    uint32_t w = 0, h = 0;
    uint64_t counter = 0;
    const uint32_t* pixels = emu_get_frame(w, h, counter);
    GlPictureWatch& s = gl_picture_watch;
    if (int64_t(counter) == s.counter) return s.id;
    // Stored before the comparison, so a frame equal to the last one also takes the quick return
    // on the next call with this counter.
    s.counter = int64_t(counter);
    const size_t n = size_t(w) * h;
    // The size is compared first, so memcmp runs only when the stored copy holds the same n
    // pixels, at 4 bytes each. If counters 10 and 11 carry equal pictures and 12 a different one,
    // the ids are 1, 1 and 2.
    if (w == s.width && h == s.height && (n == 0 || std::memcmp(pixels, s.pixels.data(), n * 4) == 0))
        return s.id;
    s.width = w;
    s.height = h;
    // Keeps a copy of its own, because the comparison needs the old pixels after the emulator has
    // moved on to a new frame.
    s.pixels.assign(pixels, pixels + n);
    // Incremented before it is returned: the first picture gets 1, and 0 means that none has been
    // seen.
    return ++s.id;
}

GLuint gl_create_rgba_texture(const uint8_t* pixels, int32_t width, int32_t height, bool linear) {
    const GlFunctions& g = gl_functions;
    GLuint texture = 0;
    g.glGenTextures(1, &texture);
    // Replaces whatever was bound to the active unit; code that needs the earlier texture must
    // bind it again.
    g.glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unpack settings belong to the context and may have been changed by other code. Row length 0
    // means rows of exactly width pixels, and with 4 bytes per pixel an alignment of 4 adds no
    // padding.
    g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

void gl_read_pixels_rgba(int32_t width, int32_t height, uint8_t* out) {
    const GlFunctions& g = gl_functions;
    g.glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows packed without gaps, whatever the width
    // Waits until the drawing issued before it is finished, so call it after the picture is
    // complete. GL counts rows from the bottom; a caller that wants the top row first has to flip
    // them.
    g.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}
