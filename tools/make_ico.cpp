// Build-time generator of the Windows icon group: one square picture (any format stb_image reads,
// such as the stand-in icon.bmp) becomes a .ico file with one 32-bit image per size, each stored
// as a PNG, in ascending size.
//
// usage: vigil_make_ico <picture> <output.ico> <size>...
//
// Shrinking averages the covered source pixels (weighted by alpha); enlarging is bilinear.

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

// Pixels are packed RGBA, four bytes each with no row padding, so (x, y) starts at byte (y * w +
// x) * 4. at() does no range check: both filters clamp their coordinates before calling it.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[((size_t)y * w + x) * 4]; }
};

// One output pixel from the source rectangle [x0, x1) x [y0, y1), fractional edges weighted.
void area_average(const Image& src, float x0, float y0, float x1, float y1, unsigned char* out) {
    // Colours are summed multiplied by alpha, so transparent pixels lend no tint: an opaque red
    // and a fully transparent pixel, equally covered, give red 255 with alpha 128.
    double sum[4] = {0, 0, 0, 0}, weight = 0;
    for (int y = (int)std::floor(y0); y < (int)std::ceil(y1); ++y) {
        // The length of this row inside the rectangle. Shrinking 3 pixels to 2, the first output
        // spans [0, 1.5) and takes source 0 with weight 1 and source 1 with 0.5.
        float wy = std::min(y1, (float)y + 1) - std::max(y0, (float)y);
        for (int x = (int)std::floor(x0); x < (int)std::ceil(x1); ++x) {
            float wx = std::min(x1, (float)x + 1) - std::max(x0, (float)x);
            // Rounding in the float edges can carry ceil one past the last pixel, hence the clamp.
            const unsigned char* p = src.at(std::min(x, src.w - 1), std::min(y, src.h - 1));
            double w = (double)wx * wy, a = p[3] / 255.0;
            for (int c = 0; c < 3; ++c) sum[c] += p[c] * a * w;
            sum[3] += a * w;
            weight += w;
        }
    }
    // Dividing by the summed alpha undoes the weighting; a wholly transparent area becomes black
    // rather than dividing by zero.
    for (int c = 0; c < 3; ++c) out[c] = (unsigned char)std::lround(sum[3] > 0 ? sum[c] / sum[3] : 0);
    out[3] = (unsigned char)std::lround(weight > 0 ? 255.0 * sum[3] / weight : 0);
}

void bilinear(const Image& src, float fx, float fy, unsigned char* out) {
    fx = std::max(0.0f, std::min(fx, (float)src.w - 1));
    fy = std::max(0.0f, std::min(fy, (float)src.h - 1));
    // Stopping at w - 2 keeps a right neighbour: at the far edge tx becomes 1 and takes that
    // neighbour whole. In a picture one pixel wide, both columns are 0.
    int x = std::min((int)fx, src.w - 2 < 0 ? 0 : src.w - 2), y = std::min((int)fy, src.h - 2 < 0 ? 0 : src.h - 2);
    int x1 = std::min(x + 1, src.w - 1), y1 = std::min(y + 1, src.h - 1);
    float tx = fx - x, ty = fy - y;
    for (int c = 0; c < 4; ++c) {
        float top = src.at(x, y)[c] * (1 - tx) + src.at(x1, y)[c] * tx;
        float bottom = src.at(x, y1)[c] * (1 - tx) + src.at(x1, y1)[c] * tx;
        out[c] = (unsigned char)std::lround(top * (1 - ty) + bottom * ty);
    }
}

Image resize(const Image& src, int size) {
    Image out;
    out.w = out.h = size;
    out.rgba.resize((size_t)size * size * 4);
    const float sx = (float)src.w / size, sy = (float)src.h / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &out.rgba[((size_t)y * size + x) * 4];
            // Averaging needs at least one source pixel per output on both axes. Otherwise pixel
            // centres are mapped, hence the halves: from 2 to 4 pixels, output 1 samples at 1.5 *
            // 0.5 - 0.5 = 0.25.
            if (sx >= 1 && sy >= 1) area_average(src, x * sx, y * sy, (x + 1) * sx, (y + 1) * sy, p);
            else bilinear(src, (x + 0.5f) * sx - 0.5f, (y + 0.5f) * sy - 0.5f, p);
        }
    }
    return out;
}

// Callback for stb's PNG writer, with the target vector as context; it appends, so the vector must
// start empty for each image.
void append_png(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    bytes->insert(bytes->end(), (unsigned char*)data, (unsigned char*)data + size);
}

// Low byte first, as the ICO format requires, whatever the host's byte order.
void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}
void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vigil_make_ico <picture> <output.ico> <size>...\n");
        return 2;
    }
    Image src;
    int channels = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds, which Image's layout relies on.
    unsigned char* pixels = stbi_load(argv[1], &src.w, &src.h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "make_ico: %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    src.rgba.assign(pixels, pixels + (size_t)src.w * src.h * 4);
    stbi_image_free(pixels);

    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        int s = std::atoi(argv[i]);
        // atoi gives 0 for text that is not a number, so that is refused here too.
        if (s < 1 || s > 256) {
            std::fprintf(stderr, "make_ico: size %s is not 1 to 256\n", argv[i]);
            return 2;
        }
        sizes.push_back(s);
    }
    // Sorted before encoding so that sizes[i] and pngs[i] describe the same image; a repeated size
    // gets its own entry.
    std::sort(sizes.begin(), sizes.end());

    std::vector<std::vector<unsigned char>> pngs;
    for (int s : sizes) {
        Image img = resize(src, s);
        std::vector<unsigned char> png;
        if (!stbi_write_png_to_func(append_png, &png, s, s, 4, img.rgba.data(), s * 4)) {
            std::fprintf(stderr, "make_ico: PNG of %d pixels failed\n", s);
            return 1;
        }
        pngs.push_back(png);
    }

    // ICONDIR, then one ICONDIRENTRY per image (a width or height of 0 means 256), then the data.
    std::vector<unsigned char> ico;
    put16(ico, 0);
    put16(ico, 1);  // icon
    put16(ico, (unsigned)sizes.size());
    // Image data starts after the 6-byte header and 16 bytes per entry: with three sizes, at 54.
    uint32_t offset = 6 + 16 * (uint32_t)sizes.size();
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The mask turns 256 into 0 and leaves smaller sizes as they are.
        ico.push_back((unsigned char)(sizes[i] & 0xff));
        ico.push_back((unsigned char)(sizes[i] & 0xff));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(ico, 1);   // colour planes
        put16(ico, 32);  // bits per pixel
        put32(ico, (uint32_t)pngs[i].size());
        put32(ico, offset);
        offset += (uint32_t)pngs[i].size();
    }
    // Must follow the order of the entries, whose offsets were added up that way.
    for (const auto& png : pngs) ico.insert(ico.end(), png.begin(), png.end());

    // The output is first touched here, so a failure in loading or encoding leaves an existing
    // icon as it was.
    if (!platform_save_file(argv[2], ico.data(), ico.size())) {
        std::fprintf(stderr, "make_ico: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
