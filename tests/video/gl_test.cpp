// The picture output on real GL: a hidden window with a 3.2 core context (Mesa's llvmpipe under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings.h"
#include "emu/emu.h"
#include "video/gl.h"
#include "video/gl_shaders.h"
#include "uniform_mode_shader.h"

namespace {

constexpr int kWindowW = 980, kWindowH = 800;
const GlProcLoader product_loader = gl_proc_loader;

struct Rgb {
    int r, g, b;
};

// A hidden window and a current GL 3.2 core forward-compatible context; the renderer is set up on it
// with the product's loader, and the settings and the emulator frame start from their defaults.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("video test", 0, 0, kWindowW, kWindowH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(window, context);
        gl_proc_loader = product_loader;
        gl_functions = GlFunctions{};
        gl_renderer = GlRenderer{};
        Settings = SettingsRecord{};
        VideoFrame = VideoFrameRecord{};
        if (needs_renderer) {
            ASSERT_TRUE(gl_renderer_init());
        }
    }
    void TearDown() override {
        gl_proc_loader = product_loader;
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // The emulator's frame as the video callback leaves it: words 0xAARRGGBB, rows packed.
    static void set_frame(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels, uint64_t counter) {
        VideoFrame.pixels = pixels;
        VideoFrame.width = w;
        VideoFrame.height = h;
        VideoFrame.frame_counter = counter;
    }
    static void set_uniform_frame(uint32_t w, uint32_t h, uint32_t word, uint64_t counter) {
        set_frame(w, h, std::vector<uint32_t>(size_t(w) * h, word), counter);
    }

    // Clears a W x H window, draws the frame with `mode` and reads the picture back.
    void draw(int w, int h, int32_t mode) {
        Settings.filter = mode;
        gl_clear_window(w, h);
        gl_draw_game_frame(w, h);
        width = w;
        height = h;
        pixels.assign(size_t(w) * h * 4, 0);
        gl_read_pixels_rgba(w, h, pixels.data());
    }
    // A pixel of the last read-back, counted from the top-left corner like the frame.
    Rgb at(int x, int y_from_top) const {
        const uint8_t* p = &pixels[(size_t(height - 1 - y_from_top) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    bool needs_renderer = true;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ") +-" << tolerance;
}

uint32_t word(Rgb c) {
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// GL queries only the tests need, reached the same way as the product's functions.
template <typename Fn>
Fn gl_query(const char* name) {
    return reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
}
GLint get_integer(GLenum what) {
    GLint value[4] = {};
    gl_query<void(APIENTRY*)(GLenum, GLint*)>("glGetIntegerv")(what, value);
    return value[0];
}
GLint get_tex_parameter(GLenum what) {
    GLint value = 0;
    gl_query<void(APIENTRY*)(GLenum, GLenum, GLint*)>("glGetTexParameteriv")(GL_TEXTURE_2D, what, &value);
    return value;
}
GLint get_level_parameter(GLenum what) {
    GLint value = 0;
    gl_query<void(APIENTRY*)(GLenum, GLint, GLenum, GLint*)>("glGetTexLevelParameteriv")(GL_TEXTURE_2D, 0, what,
                                                                                        &value);
    return value;
}
// The bound 2D texture's level 0, packed without gaps.
std::vector<uint8_t> get_tex_image(GLenum format, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    gl_functions.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_query<void(APIENTRY*)(GLenum, GLint, GLenum, GLenum, void*)>("glGetTexImage")(GL_TEXTURE_2D, 0, format,
                                                                                   GL_UNSIGNED_BYTE, out.data());
    return out;
}

// [SECTION] The output rectangle

TEST(GlOutputRect, TableOfWindows) {
    struct Case {
        int w, h;
        bool tv, integer;
        GlRect want;
    } cases[] = {
        {980, 800, true, false, {0, 25, 980, 750}},       {980, 800, true, true, {51, 64, 878, 672}},
        {980, 800, false, false, {33, 0, 914, 800}},      {980, 800, false, true, {106, 64, 768, 672}},
        {1920, 1080, true, false, {254, 0, 1411, 1080}},  {1920, 1080, true, true, {375, 92, 1170, 896}},
        {200, 150, true, true, {-46, -37, 293, 224}},     {1000, 150, true, true, {353, -37, 293, 224}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        GlRect r = gl_output_rect(c.w, c.h, 256, 224, c.tv, c.integer);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
    }
}

TEST_F(GlTest, PictureFillsExactlyTheComputedRectangle) {
    Settings.tv_aspect = true;
    Settings.integer_scale = true;
    const Rgb colour{0x33, 0x66, 0xCC};
    set_uniform_frame(256, 224, word(colour), 1);
    draw(kWindowW, kWindowH, FILTER_SHARP);
    const GlRect r = gl_output_rect(kWindowW, kWindowH, 256, 224, true, true);  // 878 x 672 at (51, 64)
    int wrong = 0;
    for (int y = 0; y < kWindowH; y++) {
        for (int x = 0; x < kWindowW; x++) {
            const int gl_y = kWindowH - 1 - y;
            const bool inside = x >= r.x && x < r.x + r.width && gl_y >= r.y && gl_y < r.y + r.height;
            if (!near(at(x, y), inside ? colour : Rgb{0, 0, 0}, 1) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << gl_y << ") inside=" << inside;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GlTest, FrameWithoutWidthOrHeightIsNotDrawn) {
    set_uniform_frame(256, 224, 0xFFFFFFFFu, 1);
    draw(64, 64, FILTER_SMOOTH);
    ASSERT_TRUE(near(at(32, 32), {255, 255, 255}, 0));
    const struct {
        uint32_t w, h;
    } sizes[] = {{0, 224}, {256, 0}};
    int n = 0;
    for (auto s : sizes) {
        SCOPED_TRACE("case " + std::to_string(n++));
        set_frame(s.w, s.h, {}, 2);
        draw(64, 64, FILTER_SMOOTH);
        EXPECT_TRUE(near(at(32, 32), {0, 0, 0}, 0));
        EXPECT_EQ(gl_renderer.texture_width, 256);
        EXPECT_EQ(gl_renderer.last_counter, 1);
    }
}

TEST_F(GlTest, DrawLeavesTheStateItPromises) {
    Settings.tv_aspect = true;
    Settings.integer_scale = true;
    std::vector<uint32_t> frame(256 * 224);
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    set_frame(256, 224, frame, 1);
    gl_clear_window(kWindowW, kWindowH);
    gl_functions.glActiveTexture(GL_TEXTURE1);
    gl_functions.glPixelStorei(GL_UNPACK_ROW_LENGTH, 300);  // the upload must not inherit these
    gl_functions.glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    gl_draw_game_frame(kWindowW, kWindowH);

    GLint viewport[4] = {};
    gl_query<void(APIENTRY*)(GLenum, GLint*)>("glGetIntegerv")(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], kWindowW);  // the menus drawn next are not confined to the game's rectangle
    EXPECT_EQ(viewport[3], kWindowH);
    EXPECT_EQ(get_integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(get_integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(get_integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(GLuint(get_integer(GL_TEXTURE_BINDING_2D)), gl_renderer.frame_texture);

    const struct {
        GLenum what;
        GLint want;
    } parameters[] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR}, {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                      {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}, {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    int n = 0;
    for (auto p : parameters) {
        SCOPED_TRACE("case " + std::to_string(n++));
        EXPECT_EQ(get_tex_parameter(p.what), p.want);
    }
    EXPECT_EQ(get_level_parameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(get_level_parameter(GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(get_level_parameter(GL_TEXTURE_HEIGHT), 224);
    // 0xAARRGGBB words read back as BGRA bytes are the words themselves, top row first.
    const std::vector<uint8_t> texels = get_tex_image(GL_BGRA, frame.size() * 4);
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), reinterpret_cast<const uint8_t*>(frame.data())));
}

// [SECTION] The four filters

TEST_F(GlTest, SharpAtAnIntegerScaleEqualsNearestSampling) {
    Settings.tv_aspect = false;
    Settings.integer_scale = true;
    std::vector<uint32_t> frame;
    for (int i = 0; i < 8; i++)
        frame.push_back(word({i * 30, 255 - i * 25, (i * 97) % 256}));
    set_frame(4, 2, frame, 1);
    draw(12, 6, FILTER_SHARP);  // scale 3 exactly
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 12; x++) {
            const uint32_t t = frame[size_t(y / 3) * 4 + x / 3];
            EXPECT_TRUE(near(at(x, y), {int(t >> 16 & 255), int(t >> 8 & 255), int(t & 255)}, 1))
                << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(GlTest, SharpAtScaleThreeAndAHalfBlendsOnlyBorderPixels) {
    Settings.tv_aspect = false;
    Settings.integer_scale = false;
    // Red alternates by column, green by row, so each axis shows its own blends.
    std::vector<uint32_t> frame;
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            frame.push_back(word({x % 2 ? 255 : 0, y % 2 ? 255 : 0, 0}));
    set_frame(4, 2, frame, 1);
    draw(14, 7, FILTER_SHARP);  // 3.5 window pixels per texel
    // A window pixel straddles a texel border when a multiple of 3.5 lies strictly inside it.
    auto straddles = [](int p) {
        return std::floor((p + 1) / 3.5) > std::floor(p / 3.5) && std::fmod(p + 1, 3.5) != 0;
    };
    for (int y = 0; y < 7; y++) {
        for (int x = 0; x < 14; x++) {
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            const Rgb c = at(x, y);
            if (straddles(x))
                EXPECT_TRUE(c.r > 64 && c.r < 192) << "red " << c.r;
            else
                EXPECT_EQ(c.r, int(x / 3.5) % 2 ? 255 : 0);
            if (straddles(y))
                EXPECT_TRUE(c.g > 64 && c.g < 192) << "green " << c.g;
            else
                EXPECT_EQ(c.g, int(y / 3.5) % 2 ? 255 : 0);
        }
    }
    EXPECT_TRUE(straddles(3) && straddles(10) && !straddles(6) && !straddles(7));
}

TEST_F(GlTest, SharpNotEnlargedSamplesLikeSmooth) {
    Settings.tv_aspect = false;
    Settings.integer_scale = false;
    std::vector<uint32_t> frame;
    for (int i = 0; i < 32; i++)
        frame.push_back(word({(i * 37) % 256, (i * 91) % 256, 255 - i * 7}));
    set_frame(8, 4, frame, 1);
    const struct {
        int w, h;
    } windows[] = {{8, 4}, {6, 3}, {5, 2}};  // scale 1, 0.75, 0.5
    int n = 0;
    for (auto win : windows) {
        SCOPED_TRACE("case " + std::to_string(n++));
        draw(win.w, win.h, FILTER_SMOOTH);
        const std::vector<uint8_t> smooth = pixels;
        draw(win.w, win.h, FILTER_SHARP);
        for (size_t i = 0; i < pixels.size(); i++)
            EXPECT_LE(std::abs(int(pixels[i]) - int(smooth[i])), 1) << "byte " << i;
    }
}

TEST_F(GlTest, SmoothInterpolatesLinearly) {
    Settings.tv_aspect = false;
    Settings.integer_scale = false;
    set_frame(2, 1, {0xFF000000u, 0xFFFFFFFFu}, 1);
    draw(8, 4, FILTER_SMOOTH);  // 4 window pixels per texel
    for (int x = 0; x < 8; x++) {
        SCOPED_TRACE("column " + std::to_string(x));
        const double u = std::fmin(std::fmax((x + 0.5) / 4 - 0.5, 0.0), 1.0);  // between the texel centres
        const int v = int(std::lround(u * 255));
        EXPECT_TRUE(near(at(x, 1), {v, v, v}, 2));
    }
}

TEST_F(GlTest, ScanlinesBrightenRowMiddlesAndDarkenBorders) {
    Settings.tv_aspect = false;
    Settings.integer_scale = false;
    const Rgb colour{255, 128, 64};
    set_uniform_frame(1, 2, word(colour), 1);
    draw(399, 798, FILTER_SCANLINES);  // 399 window rows per source row
    auto scaled = [&](double factor) {
        auto ch = [&](int v) { return int(std::lround(std::fmin(v / 255.0 * factor, 1.0) * 255)); };
        return Rgb{ch(colour.r), ch(colour.g), ch(colour.b)};
    };
    const struct {
        int row;
        double factor;
    } cases[] = {{199, 1.18}, {598, 1.18}, {0, 0.815}, {398, 0.815}, {399, 0.815}, {797, 0.815}};
    int n = 0;
    for (auto c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        EXPECT_TRUE(near(at(199, c.row), scaled(c.factor), 1));
    }
    EXPECT_EQ(at(199, 199).r, 255);  // 1.18 x 1.0 is capped
}

TEST_F(GlTest, CrtForModeThreeAndEveryUnknownMode) {
    Settings.tv_aspect = false;
    Settings.integer_scale = false;
    set_uniform_frame(3, 3, 0xFF808080u, 1);
    // 99 x 99 window pixels over 3 x 3 texels: the centre pixel lies on the middle row's centre line.
    const int lowered = int(std::lround(0.541 * 255)), raised = int(std::lround(0.623 * 255));
    std::vector<uint8_t> first;
    const int32_t modes[] = {3, 5, -1};
    for (int32_t mode : modes) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        draw(99, 99, mode);
        for (auto corner : {std::pair{0, 0}, {98, 0}, {0, 98}, {98, 98}})
            EXPECT_TRUE(near(at(corner.first, corner.second), {0, 0, 0}, 0));
        // The left edge bows outward away from the middle row: shown there, cut off near the top.
        EXPECT_GT(at(0, 49).r, 40);
        EXPECT_TRUE(near(at(0, 10), {0, 0, 0}, 0));
        // The mask raises red, green, blue in turn by window column: 48 % 3 = 0 is red.
        EXPECT_TRUE(near(at(48, 49), {raised, lowered, lowered}, 3));
        EXPECT_TRUE(near(at(49, 49), {lowered, raised, lowered}, 3));
        EXPECT_TRUE(near(at(50, 49), {lowered, lowered, raised}, 3));
        if (first.empty())
            first = pixels;
        else
            EXPECT_TRUE(pixels == first) << "differs from mode 3";
    }
}

TEST_F(GlTest, CrtDimsARowBorderAlongTheBeamProfile) {
    Settings.tv_aspect = false;
    Settings.integer_scale = false;
    set_uniform_frame(1, 2, 0xFF808080u, 1);
    draw(300, 600, FILTER_CRT);  // 300 window rows per source row; the border runs through the centre
    const int lowered = int(std::lround(0.255 * 255)), raised = int(std::lround(0.294 * 255));
    // Columns 149, 150, 151 raise blue, red, green; rows 299 and 300 touch the border from either side.
    for (int row : {299, 300}) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_TRUE(near(at(149, row), {lowered, lowered, raised}, 2));
        EXPECT_TRUE(near(at(150, row), {raised, lowered, lowered}, 2));
        EXPECT_TRUE(near(at(151, row), {lowered, raised, lowered}, 2));
    }
}

// [SECTION] One program per filter

// The uniform-mode program, drawn through the product's own draw path with its `mode` set here: it
// stands in for the filter's own program while `draw` runs.
class FilterProgramTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const GlFunctions& g = gl_functions;
        reference.program = g.glCreateProgram();
        g.glAttachShader(reference.program, gl_compile_shader(GL_VERTEX_SHADER, gl_vertex_source));
        g.glAttachShader(reference.program, gl_compile_shader(GL_FRAGMENT_SHADER, uniform_mode_fragment_source));
        g.glLinkProgram(reference.program);
        GLint linked = 0;
        g.glGetProgramiv(reference.program, GL_LINK_STATUS, &linked);
        ASSERT_NE(linked, 0);
        reference.tried = reference.linked = true;
        reference.loc_ts = g.glGetUniformLocation(reference.program, "ts");
        reference.loc_os = g.glGetUniformLocation(reference.program, "os");
        reference_mode = g.glGetUniformLocation(reference.program, "mode");
        reference.loc_origin = g.glGetUniformLocation(reference.program, "origin");
        reference.loc_t = g.glGetUniformLocation(reference.program, "t");
        ASSERT_NE(reference_mode, -1);
    }
    std::vector<uint8_t> draw_with_reference(int w, int h, int32_t mode) {
        const GlFunctions& g = gl_functions;
        g.glUseProgram(reference.program);
        g.glUniform1i(reference_mode, mode);  // the filters' own programs have no `mode` to set
        g.glUseProgram(0);
        GlFilterProgram& slot = gl_renderer.programs[gl_filter_kind(mode)];
        const GlFilterProgram own = slot;
        slot = reference;
        draw(w, h, mode);
        slot = own;
        return pixels;
    }
    GlFilterProgram reference;
    GLint reference_mode = -1;
};

TEST_F(FilterProgramTest, EveryFilterDrawsTheSamePicturesAsTheUniformModeProgram) {
    // A busy frame (every texel differs from its neighbours) and a smooth gradient, at a fractional
    // scale with TV aspect, an integer scale, and a window smaller than the frame.
    std::vector<uint32_t> busy(256 * 240), gradient(256 * 224);
    for (size_t i = 0; i < busy.size(); i++)
        busy[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    for (uint32_t y = 0; y < 224; y++)
        for (uint32_t x = 0; x < 256; x++)
            gradient[y * 256 + x] = 0xFF000000u | x << 16 | (y + 16) << 8 | ((x + y) & 0xFF);
    const struct {
        uint32_t fw, fh;
        const std::vector<uint32_t>* frame;
        int w, h;
        bool tv, integer;
    } cases[] = {
        {256, 240, &busy, 980, 800, true, false},
        {256, 224, &gradient, 980, 800, false, true},
        {256, 224, &busy, 200, 150, false, false},
    };
    const int32_t modes[] = {FILTER_SHARP, FILTER_SMOOTH, FILTER_SCANLINES, FILTER_CRT, 5, -1};
    int n = 0;
    for (const auto& c : cases) {
        Settings.tv_aspect = c.tv;
        Settings.integer_scale = c.integer;
        for (int32_t mode : modes) {
            SCOPED_TRACE("case " + std::to_string(n) + ", mode " + std::to_string(mode));
            set_frame(c.fw, c.fh, *c.frame, uint64_t(n + 1));
            const std::vector<uint8_t> want = draw_with_reference(c.w, c.h, mode);
            draw(c.w, c.h, mode);
            size_t differing = 0;
            for (size_t i = 0; i < pixels.size(); i++)
                differing += pixels[i] != want[i];
            EXPECT_EQ(differing, 0u) << "bytes differ from the uniform-mode program's picture";
            // Not a blank picture on both sides: the frame's colours reach the window.
            EXPECT_GT(std::count_if(want.begin(), want.end(), [](uint8_t b) { return b > 16; }), 1000);
        }
        n++;
    }
}

TEST_F(GlTest, StartsWithTheSettingsFilterAndBuildsTheOthersOneAtATime) {
    for (int32_t filter : {int32_t(FILTER_SCANLINES), int32_t(7)}) {
        SCOPED_TRACE("filter " + std::to_string(filter));
        gl_renderer = GlRenderer{};
        Settings.filter = filter;
        ASSERT_TRUE(gl_renderer_init());
        const int first = gl_filter_kind(filter);
        for (int kind = 0; kind < GL_FILTER_KINDS; kind++)
            EXPECT_EQ(gl_renderer.programs[kind].tried, kind == first) << "kind " << kind;
        int built = 1;
        while (gl_build_next_program()) {
            built++;
            int tried = 0;
            for (const GlFilterProgram& p : gl_renderer.programs)
                tried += p.tried;
            EXPECT_EQ(tried, built);  // one more per call
        }
        EXPECT_EQ(built, GL_FILTER_KINDS);
        for (const GlFilterProgram& p : gl_renderer.programs) {
            EXPECT_TRUE(p.linked);
            EXPECT_NE(p.loc_t, -1);
            EXPECT_EQ(gl_functions.glGetUniformLocation(p.program, "mode"), -1);  // fixed at compile time
        }
        // Each program keeps only the uniforms its own filter reads.
        EXPECT_NE(gl_renderer.programs[FILTER_SHARP].loc_os, -1);
        EXPECT_EQ(gl_renderer.programs[FILTER_SMOOTH].loc_ts, -1);
        EXPECT_NE(gl_renderer.programs[FILTER_SCANLINES].loc_ts, -1);
        EXPECT_NE(gl_renderer.programs[FILTER_CRT].loc_origin, -1);
        EXPECT_EQ(gl_renderer.programs[FILTER_SHARP].loc_origin, -1);
    }
    EXPECT_EQ(gl_filter_kind(FILTER_SHARP), 0);
    EXPECT_EQ(gl_filter_kind(FILTER_SMOOTH), 1);
    EXPECT_EQ(gl_filter_kind(FILTER_SCANLINES), 2);
    for (int32_t other : {3, 4, -1, 1000})
        EXPECT_EQ(gl_filter_kind(other), 3) << other;
}

TEST_F(GlTest, AFilterChosenBeforeItsProgramExistsIsBuiltByTheDraw) {
    ASSERT_FALSE(gl_renderer.programs[FILTER_SMOOTH].tried);  // the default filter is Sharp
    set_uniform_frame(4, 4, 0xFFFFFFFFu, 1);
    draw(64, 64, FILTER_SMOOTH);
    EXPECT_TRUE(gl_renderer.programs[FILTER_SMOOTH].linked);
    EXPECT_TRUE(near(at(32, 32), {255, 255, 255}, 0));
    EXPECT_FALSE(gl_renderer.programs[FILTER_SCANLINES].tried);
}

// [SECTION] Uploads

int sub_image_calls = 0, image_calls = 0;
decltype(GlFunctions::glTexSubImage2D) real_sub_image = nullptr;
decltype(GlFunctions::glTexImage2D) real_image = nullptr;

void APIENTRY counting_sub_image(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                                 GLenum type, const void* data) {
    sub_image_calls++;
    real_sub_image(target, level, x, y, w, h, format, type, data);
}
void APIENTRY counting_image(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                             GLenum format, GLenum type, const void* data) {
    image_calls++;
    real_image(target, level, internal, w, h, border, format, type, data);
}

TEST_F(GlTest, UploadsOnlyANewCounterOrANewSize) {
    real_sub_image = gl_functions.glTexSubImage2D;
    real_image = gl_functions.glTexImage2D;
    gl_functions.glTexSubImage2D = counting_sub_image;
    gl_functions.glTexImage2D = counting_image;
    sub_image_calls = image_calls = 0;
    const Rgb red{255, 0, 0}, blue{0, 0, 255};

    struct Step {
        uint32_t h;
        Rgb colour;
        uint64_t counter;
        int uploads, allocations;
        Rgb shown;
    } steps[] = {
        {224, red, 7, 1, 1, red},   // the first draw allocates and uploads
        {224, blue, 7, 1, 1, red},  // same counter: the old texture is drawn again
        {224, blue, 8, 2, 1, blue},
        {240, red, 8, 3, 2, red},   // new size: reallocated and uploaded whatever the counter
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("case " + std::to_string(n++));
        set_uniform_frame(256, s.h, word(s.colour), s.counter);
        draw(256, 240, FILTER_SMOOTH);
        EXPECT_EQ(sub_image_calls, s.uploads);
        EXPECT_EQ(image_calls, s.allocations);
        EXPECT_TRUE(near(at(128, 120), s.shown, 0));
    }
}

// [SECTION] Textures for the menus

// One frame after another, as the emulator leaves them: a frame equal to the one before keeps the
// picture id; a changed pixel or size gives a new one; the same counter is not compared again.
TEST(GlPictureId, ChangesOnlyWithThePixelsOrTheSize) {
    VideoFrame = VideoFrameRecord{};  // not a frame an earlier test left
    gl_picture_watch = GlPictureWatch{};
    std::vector<uint32_t> still(256 * 224, 0xFF102030u), moved = still;
    moved[256 * 100 + 7] = 0xFF102031u;
    const struct {
        uint32_t w, h;
        const std::vector<uint32_t>* pixels;
        uint64_t counter;
        bool new_id;
    } frames[] = {
        {0, 0, nullptr, 0, false},         // nothing yet
        {256, 224, &still, 1, true},       // the first picture
        {256, 224, &still, 2, false},      // the same pixels in a new frame
        {256, 224, &moved, 3, true},       // one pixel changed
        {256, 224, &moved, 3, false},      // asked again in the same frame
        {256, 224, &still, 4, true},       // back to the earlier picture: still a change
        {256, 240, nullptr, 5, true},      // a new size
        {256, 240, nullptr, 6, false},
    };
    uint64_t id = gl_game_picture_id();
    int n = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(n++));
        VideoFrame.width = f.w;
        VideoFrame.height = f.h;
        VideoFrame.pixels = f.pixels ? *f.pixels : std::vector<uint32_t>(size_t(f.w) * f.h, 0xFF000000u);
        VideoFrame.frame_counter = f.counter;
        const uint64_t next = gl_game_picture_id();
        EXPECT_EQ(next != id, f.new_id);
        id = next;
    }
    // A change within the same counter is not seen: the counter says when to look.
    VideoFrame.pixels[0] = 0xFFFFFFFFu;
    EXPECT_EQ(gl_game_picture_id(), id);
    VideoFrame = VideoFrameRecord{};
    gl_picture_watch = GlPictureWatch{};
}

TEST_F(GlTest, RgbaTexturesKeepTheirBytesAndFilter) {
    const struct {
        bool linear;
        GLint filter;
    } cases[] = {{false, GL_NEAREST}, {true, GL_LINEAR}};
    // 3 x 2: 12-byte rows, which a stale unpack alignment of 8 or row length would misread.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 24; i++)
        rgba.push_back(uint8_t(i * 11 + 3));
    int n = 0;
    for (auto c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        gl_functions.glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
        gl_functions.glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        const GLuint texture = gl_create_rgba_texture(rgba.data(), 3, 2, c.linear);
        EXPECT_NE(texture, 0u);
        EXPECT_NE(texture, gl_renderer.frame_texture);
        EXPECT_EQ(GLuint(get_integer(GL_TEXTURE_BINDING_2D)), texture);  // left bound
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_MIN_FILTER), c.filter);
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_MAG_FILTER), c.filter);
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(get_level_parameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(get_tex_image(GL_RGBA, rgba.size()), rgba);
    }
}

// [SECTION] Read-back

TEST_F(GlTest, ReadPixelsFillsRowsWithoutGaps) {
    const struct {
        int w, h;
    } sizes[] = {{3, 1}, {3, 2}};
    int n = 0;
    for (auto s : sizes) {
        SCOPED_TRACE("case " + std::to_string(n++));
        gl_functions.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        gl_functions.glClear(GL_COLOR_BUFFER_BIT);
        gl_functions.glPixelStorei(GL_PACK_ALIGNMENT, 8);  // would pad each 12-byte row to 16
        const size_t bytes = size_t(s.w) * s.h * 4;
        std::vector<uint8_t> out(bytes + 8, 0xAB);
        gl_read_pixels_rgba(s.w, s.h, out.data());
        for (size_t i = 0; i < bytes; i += 4) {
            EXPECT_EQ(out[i], 255) << "byte " << i;
            EXPECT_EQ(out[i + 1], 0) << "byte " << i + 1;
            EXPECT_EQ(out[i + 2], 255) << "byte " << i + 2;
            EXPECT_EQ(out[i + 3], 255) << "byte " << i + 3;
        }
        for (size_t i = bytes; i < out.size(); i++)
            EXPECT_EQ(out[i], 0xAB) << "byte " << i << " past the picture";
    }
}

// [SECTION] Missing entry points

// The picture output's entry points in their loading order, written out independently of the table.
const char* const kLoadOrder[] = {
    "glCreateShader",     "glShaderSource",       "glCompileShader",  "glGetShaderiv",     "glGetShaderInfoLog",
    "glCreateProgram",    "glAttachShader",       "glLinkProgram",    "glGetProgramiv",    "glUseProgram",
    "glGetUniformLocation", "glUniform1i",        "glUniform2f",      "glGenVertexArrays", "glBindVertexArray",
    "glGenTextures",      "glBindTexture",        "glTexImage2D",     "glTexSubImage2D",   "glTexParameteri",
    "glPixelStorei",      "glActiveTexture",      "glViewport",       "glDrawArrays",      "glClearColor",
    "glClear",            "glReadPixels",
};
static_assert(sizeof kLoadOrder / sizeof kLoadOrder[0] == GL_FUNCTION_COUNT, "27 entry points");

std::vector<std::string> asked, logged;
std::string missing;

void* loader_without_missing(const char* name) {
    asked.push_back(name);
    return missing == name ? nullptr : SDL_GL_GetProcAddress(name);
}
void capture_log(void*, int, SDL_LogPriority, const char* message) {
    logged.push_back(message);
}

class GlLoaderTest : public GlTest {
protected:
    GlLoaderTest() { needs_renderer = false; }
};

TEST_F(GlLoaderTest, MissingFunctionLogsOnceAndStopsLooking) {
    const struct {
        const char* name;
        size_t position;  // 1-based place in the table
    } cases[] = {{"glCreateShader", 1}, {"glReadPixels", 27}, {"glGenVertexArrays", 14}};
    SDL_LogOutputFunction old_output = nullptr;
    void* old_data = nullptr;
    SDL_LogGetOutputFunction(&old_output, &old_data);
    int n = 0;
    for (auto c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        asked.clear();
        logged.clear();
        missing = c.name;
        gl_proc_loader = loader_without_missing;
        SDL_LogSetOutputFunction(capture_log, nullptr);
        const bool ok = gl_renderer_init();
        SDL_LogSetOutputFunction(old_output, old_data);
        EXPECT_FALSE(ok);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], std::string("sem ") + c.name);
        ASSERT_EQ(asked.size(), c.position);
        for (size_t i = 0; i < asked.size(); i++)
            EXPECT_EQ(asked[i], kLoadOrder[i]);
    }
    // With every function present the same loader succeeds, looking each name up once, in order.
    asked.clear();
    missing.clear();
    EXPECT_TRUE(gl_renderer_init());
    EXPECT_EQ(asked, std::vector<std::string>(std::begin(kLoadOrder), std::end(kLoadOrder)));
    for (int i = 0; i < GL_FUNCTION_COUNT; i++)
        EXPECT_EQ(std::string(gl_function_names[i]), kLoadOrder[i]);
}

// A driver that rejects the fragment stage: its source is swapped for text that does not compile.
decltype(GlFunctions::glShaderSource) real_shader_source = nullptr;
void APIENTRY breaking_shader_source(GLuint shader, GLsizei count, const GLchar* const* sources, const GLint* lengths) {
    const GLchar* broken = "#version 150\nout vec4 color;\nvoid main() { color = undefined_name; }\n";
    const bool fragment = std::string(sources[0]).find("uniform sampler2D t;") != std::string::npos;
    real_shader_source(shader, count, fragment ? &broken : sources, lengths);
}
void* loader_breaking_fragment(const char* name) {
    if (std::string(name) == "glShaderSource") {
        real_shader_source = reinterpret_cast<decltype(real_shader_source)>(SDL_GL_GetProcAddress(name));
        return reinterpret_cast<void*>(breaking_shader_source);
    }
    return SDL_GL_GetProcAddress(name);
}

TEST_F(GlLoaderTest, FailedCompileLogsTheDriverTextAndFailsTheLinkSilently) {
    SDL_LogOutputFunction old_output = nullptr;
    void* old_data = nullptr;
    SDL_LogGetOutputFunction(&old_output, &old_data);
    logged.clear();
    gl_proc_loader = loader_breaking_fragment;
    SDL_LogSetOutputFunction(capture_log, nullptr);
    const bool ok = gl_renderer_init();
    SDL_LogSetOutputFunction(old_output, old_data);
    EXPECT_FALSE(ok);
    ASSERT_EQ(logged.size(), 1u);  // the compile's line; the failed link adds none
    EXPECT_EQ(logged[0].rfind("shader: ", 0), 0u) << logged[0];
    EXPECT_GT(logged[0].size(), std::string("shader: ").size()) << "the driver's log is missing";
    const GlFilterProgram& program = gl_renderer.programs[gl_filter_kind(Settings.filter)];
    EXPECT_NE(program.program, 0u);
    EXPECT_EQ(program.loc_ts, -1);  // stopped at the link: nothing looked up or created after it
    EXPECT_EQ(gl_renderer.vertex_array, 0u);
    EXPECT_EQ(gl_renderer.frame_texture, 0u);

    // The shader's name comes back either way, the failure readable from GL.
    logged.clear();
    SDL_LogSetOutputFunction(capture_log, nullptr);
    const GLuint shader = gl_compile_shader(GL_VERTEX_SHADER, "#version 150\nvoid main() { gl_Position = x; }\n");
    SDL_LogSetOutputFunction(old_output, old_data);
    EXPECT_NE(shader, 0u);
    GLint status = 1;
    gl_functions.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("shader: ", 0), 0u) << logged[0];
}

}  // namespace
