// Build-time generator of the menus' stand-in pictures: the backdrop "fundo.png", the title
// logo "logo.png" and the window icon "icon.bmp". Output is deterministic (fixed seeds).
//
// usage: vigil_make_images <display-font.ttf> <output-folder>
//
// fundo.png  1280 x 720, 8-bit RGB (colour type 2): a dark, ember-toned backdrop.
// logo.png   600 x 330, 8-bit RGBA: "The Vigil of Embers" in the display font, transparent ground.
// icon.bmp   64 x 64, 32 bits per pixel, bottom-up, every alpha 255: 16,438 bytes.

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// [SECTION] Helpers

bool fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "make_images: %s: %s\n", what, detail.c_str());
    return false;
}

bool read_whole(const std::string& path, std::vector<unsigned char>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return !out.empty();
}

// A small fixed-seed generator, so every build makes the same bytes.
struct Rng {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float unit() { return (next() >> 8) * (1.0f / 16777216.0f); }
};

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
unsigned char to8(float v) { return (unsigned char)std::lround(clamp01(v) * 255.0f); }

// Ember ramp: black -> deep red -> orange -> pale gold, t in 0..1.
void ember(float t, float rgb[3]) {
    static const float stops[5][3] = {
        {0.00f, 0.00f, 0.00f}, {0.35f, 0.03f, 0.03f}, {0.80f, 0.18f, 0.04f},
        {1.00f, 0.52f, 0.14f}, {1.00f, 0.86f, 0.55f}};
    t = clamp01(t) * 4.0f;
    int i = std::min(3, (int)t);
    float f = t - (float)i;
    for (int c = 0; c < 3; ++c) rgb[c] = stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f;
}

// [SECTION] Backdrop

bool make_backdrop(const std::string& path) {
    const int w = 1280, h = 720;
    std::vector<float> img((size_t)w * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float u = (float)x / w, v = (float)y / h;
            // A low glow rising from the bottom centre, a fainter one to the left.
            float dx = (u - 0.5f) * 1.6f, dy = (v - 1.05f) * 1.4f;
            float glow = std::exp(-(dx * dx + dy * dy) * 2.2f);
            float dx2 = (u - 0.18f) * 2.0f, dy2 = (v - 0.85f) * 2.0f;
            glow += 0.35f * std::exp(-(dx2 * dx2 + dy2 * dy2) * 3.0f);
            // Soft horizontal smoke bands.
            float band = 0.5f + 0.5f * std::sin(u * 7.0f + v * 13.0f + std::sin(u * 3.1f) * 2.0f);
            float t = 0.04f + 0.34f * glow + 0.05f * band * glow;
            float rgb[3];
            ember(t, rgb);
            float* p = &img[((size_t)y * w + x) * 3];
            // Warm near-black ground under everything.
            p[0] = 0.030f + rgb[0];
            p[1] = 0.018f + rgb[1];
            p[2] = 0.022f + rgb[2];
        }
    }
    // Rising embers: small bright specks with a soft halo, denser near the bottom.
    Rng rng{0x5eed1234u};
    for (int i = 0; i < 420; ++i) {
        float ex = rng.unit() * w;
        float ey = h * (1.0f - rng.unit() * rng.unit());
        float r = 0.8f + rng.unit() * 2.2f;
        float heat = 0.45f + rng.unit() * 0.55f;
        float fade = 0.25f + 0.75f * (ey / h);
        int x0 = std::max(0, (int)(ex - r * 4)), x1 = std::min(w - 1, (int)(ex + r * 4));
        int y0 = std::max(0, (int)(ey - r * 4)), y1 = std::min(h - 1, (int)(ey + r * 4));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                float d = std::hypot(x - ex, y - ey) / r;
                float a = std::exp(-d * d * 0.7f) * fade;
                float rgb[3];
                ember(heat, rgb);
                float* p = &img[((size_t)y * w + x) * 3];
                for (int c = 0; c < 3; ++c) p[c] += rgb[c] * a;
            }
        }
    }
    // Vignette and fine grain, then quantise.
    std::vector<unsigned char> out((size_t)w * h * 3);
    Rng grain{0x00c0ffeeu};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float u = (float)x / w - 0.5f, v = (float)y / h - 0.5f;
            float vig = 1.0f - smooth(0.25f, 0.75f, std::sqrt(u * u + v * v));
            float n = (grain.unit() - 0.5f) * 0.012f;
            for (int c = 0; c < 3; ++c) {
                size_t k = ((size_t)y * w + x) * 3 + c;
                out[k] = to8(img[k] * (0.55f + 0.45f * vig) + n);
            }
        }
    }
    if (!stbi_write_png(path.c_str(), w, h, 3, out.data(), w * 3)) return fail("cannot write", path);
    return true;
}

// [SECTION] Logo

// Coverage (0..1) of one line of text, laid out with kerning at `px` pixels.
struct TextLine {
    int w = 0, h = 0;
    std::vector<float> cov;
};

TextLine render_line(const stbtt_fontinfo& font, const char* text, float px) {
    float scale = stbtt_ScaleForPixelHeight(&font, px);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    float width = 0;
    for (const char* c = text; *c; ++c) {
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&font, (unsigned char)*c, &adv, &lsb);
        width += adv * scale;
        if (c[1]) width += scale * stbtt_GetCodepointKernAdvance(&font, (unsigned char)c[0], (unsigned char)c[1]);
    }
    TextLine line;
    line.w = (int)std::ceil(width) + 4;
    line.h = (int)std::ceil((ascent - descent) * scale) + 4;
    line.cov.assign((size_t)line.w * line.h, 0.0f);
    float pen = 2.0f;
    int base = 2 + (int)std::lround(ascent * scale);
    for (const char* c = text; *c; ++c) {
        int cp = (unsigned char)*c;
        float shift = pen - std::floor(pen);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&font, cp, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            std::vector<unsigned char> g((size_t)gw * gh);
            stbtt_MakeCodepointBitmapSubpixel(&font, g.data(), gw, gh, gw, scale, scale, shift, 0, cp);
            for (int y = 0; y < gh; ++y) {
                for (int x = 0; x < gw; ++x) {
                    int tx = (int)std::floor(pen) + x0 + x, ty = base + y0 + y;
                    if (tx < 0 || ty < 0 || tx >= line.w || ty >= line.h) continue;
                    float& d = line.cov[(size_t)ty * line.w + tx];
                    d = std::min(1.0f, d + g[(size_t)y * gw + x] / 255.0f);
                }
            }
        }
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&font, cp, &adv, &lsb);
        pen += adv * scale;
        if (c[1]) pen += scale * stbtt_GetCodepointKernAdvance(&font, cp, (unsigned char)c[1]);
    }
    return line;
}

bool make_logo(const std::string& font_path, const std::string& path) {
    const int w = 600, h = 330;
    std::vector<unsigned char> ttf;
    if (!read_whole(font_path, ttf)) return fail("cannot read font", font_path);
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        return fail("not a TrueType font", font_path);

    // Two lines: "The Vigil" large, "of Embers" under it; both fitted into the width.
    TextLine top = render_line(font, "The Vigil", 150.0f);
    TextLine bottom = render_line(font, "of Embers", 118.0f);
    std::vector<float> cov((size_t)w * h, 0.0f);
    auto place = [&](const TextLine& line, int cy) {
        float fit = std::min(1.0f, 560.0f / (float)line.w);  // scale down if too wide
        int lw = (int)(line.w * fit), lh = (int)(line.h * fit);
        int ox = (w - lw) / 2, oy = cy - lh / 2;
        for (int y = 0; y < lh; ++y) {
            for (int x = 0; x < lw; ++x) {
                int sx = std::min(line.w - 1, (int)(x / fit)), sy = std::min(line.h - 1, (int)(y / fit));
                int tx = ox + x, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                cov[(size_t)ty * w + tx] = std::max(cov[(size_t)ty * w + tx], line.cov[(size_t)sy * line.w + sx]);
            }
        }
    };
    place(top, 112);
    place(bottom, 238);

    // A soft ember glow behind the letters (box blur of the coverage, three passes).
    std::vector<float> glow = cov, tmp(cov.size());
    const int r = 6;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            float acc = 0;
            for (int x = -r; x < w + r; ++x) {
                if (x + r < w) acc += glow[(size_t)y * w + x + r];
                if (x - r - 1 >= 0) acc -= glow[(size_t)y * w + x - r - 1];
                if (x >= 0 && x < w) tmp[(size_t)y * w + x] = acc / (2 * r + 1);
            }
        }
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int y = -r; y < h + r; ++y) {
                if (y + r < h) acc += tmp[(size_t)(y + r) * w + x];
                if (y - r - 1 >= 0) acc -= tmp[(size_t)(y - r - 1) * w + x];
                if (y >= 0 && y < h) glow[(size_t)y * w + x] = acc / (2 * r + 1);
            }
        }
    }

    std::vector<unsigned char> out((size_t)w * h * 4);
    for (int y = 0; y < h; ++y) {
        float v = (float)y / h;
        // Letters: pale cream at the top of the picture shading to warm gold at the bottom.
        float lr = 0.97f, lg = 0.90f - 0.18f * v, lb = 0.80f - 0.40f * v;
        for (int x = 0; x < w; ++x) {
            size_t i = (size_t)y * w + x;
            float a_text = cov[i];
            float a_glow = clamp01(glow[i] * 1.4f) * 0.55f;
            float a = a_text + a_glow * (1.0f - a_text);
            float rr = 0, gg = 0, bb = 0;
            if (a > 0) {
                rr = (lr * a_text + 0.85f * a_glow * (1.0f - a_text)) / a;
                gg = (lg * a_text + 0.22f * a_glow * (1.0f - a_text)) / a;
                bb = (lb * a_text + 0.06f * a_glow * (1.0f - a_text)) / a;
            }
            unsigned char* p = &out[i * 4];
            p[0] = to8(rr);
            p[1] = to8(gg);
            p[2] = to8(bb);
            p[3] = to8(a);
        }
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, out.data(), w * 4)) return fail("cannot write", path);
    return true;
}

// [SECTION] Icon

void put_le(std::vector<unsigned char>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}

bool make_icon(const std::string& path) {
    const int n = 64;
    std::vector<unsigned char> b;
    // File header: "BM", file size, two reserved words, offset of the pixels.
    b.push_back('B');
    b.push_back('M');
    put_le(b, 14 + 40 + n * n * 4, 4);
    put_le(b, 0, 4);
    put_le(b, 54, 4);
    // BITMAPINFOHEADER: positive height (bottom-up), 1 plane, 32 bpp, BI_RGB, 3780 px/m.
    put_le(b, 40, 4);
    put_le(b, n, 4);
    put_le(b, n, 4);
    put_le(b, 1, 2);
    put_le(b, 32, 2);
    put_le(b, 0, 4);
    put_le(b, n * n * 4, 4);
    put_le(b, 3780, 4);
    put_le(b, 3780, 4);
    put_le(b, 0, 4);
    put_le(b, 0, 4);
    // A flame on a dark round ground; the corners stay dark too, since every alpha is 255.
    for (int row = 0; row < n; ++row) {
        int y = n - 1 - row;  // bottom-up
        for (int x = 0; x < n; ++x) {
            float u = (x + 0.5f) / n - 0.5f, v = (y + 0.5f) / n - 0.5f;
            float disc = 1.0f - smooth(0.44f, 0.48f, std::sqrt(u * u + v * v));
            // Teardrop: narrow at the top, round at the bottom.
            float fy = (v + 0.36f) / 0.68f;  // 0 at the tip, 1 at the base
            float half = 0.20f * std::sqrt(clamp01(fy)) * (1.0f - smooth(0.80f, 1.0f, fy));
            float inside = (fy >= 0 && fy <= 1) ? 1.0f - smooth(half - 0.015f, half + 0.015f, std::fabs(u)) : 0.0f;
            float core = inside * (1.0f - clamp01(std::fabs(u) / std::max(half, 1e-3f))) * clamp01(fy * 1.3f);
            float rgb[3];
            ember(0.45f + 0.55f * core, rgb);
            float g[3] = {0.06f, 0.035f, 0.04f};
            float r = (g[0] * disc) * (1 - inside) + rgb[0] * inside;
            float gg = (g[1] * disc) * (1 - inside) + rgb[1] * inside;
            float bb = (g[2] * disc) * (1 - inside) + rgb[2] * inside;
            b.push_back(to8(bb));
            b.push_back(to8(gg));
            b.push_back(to8(r));
            b.push_back(255);
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot write", path);
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? true : fail("cannot write", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <display-font.ttf> <output-folder>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[2];
    if (!dir.empty() && dir.back() != '/') dir += '/';
    stbi_write_png_compression_level = 9;
    bool ok = make_backdrop(dir + "fundo.png") && make_logo(argv[1], dir + "logo.png") && make_icon(dir + "icon.bmp");
    return ok ? 0 : 1;
}
