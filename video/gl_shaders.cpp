// GLSL sources of the filter programs: a full-viewport quad and four filters, one program per filter.
#include "video/gl_shaders.h"

#include <cstring>

// No vertex buffer: the four corners of the triangle strip come from the vertex index.
// uv runs from (0, 0) at the viewport's top left to (1, 1) at its bottom right, so texture row 0
// (the frame's top row) is drawn at the top. Sharp's values that depend on the uniforms alone are
// computed here, once per vertex rather than once per pixel; a program whose filter does not read
// them drops them at link time.
const char* const gl_vertex_source = R"(#version 150
uniform vec2 ts;  // frame size in texels
uniform vec2 os;  // output rectangle size in window pixels
out vec2 uv;
flat out vec2 sharp_scale;  // window pixels per texel, at least 1
flat out vec2 sharp_rr;     // half the width of a texel's flat middle
flat out vec2 sharp_texel;  // one texel in texture coordinates
void main() {
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
    uv = vec2((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);
    sharp_scale = max(os / ts, vec2(1.0));
    sharp_rr = 0.5 - 0.5 / sharp_scale;
    sharp_texel = 1.0 / ts;
}
)";

// FILTER: 0 Sharp, 1 Smooth, 2 Scanlines, 3 CRT. Each program is compiled with FILTER defined to
// one of them (gl_filter_fragment_source), so it holds only its own filter's code: a software
// renderer would otherwise pay for every branch on every pixel.
const char* const gl_fragment_source = R"(#version 150
in vec2 uv;
flat in vec2 sharp_scale;
flat in vec2 sharp_rr;
flat in vec2 sharp_texel;
out vec4 color;
uniform sampler2D t;
uniform vec2 ts;      // frame size in texels
uniform vec2 origin;  // output rectangle's lower-left corner in window pixels

// Sharp bilinear: each texel keeps a flat middle; the sample point slides from one texel centre to
// the next only within one window pixel around each border, so only that pixel blends.
vec3 sharp(vec2 p) {
    vec2 texel = p * ts;
    vec2 fl = floor(texel);
    vec2 fr = fract(texel) - 0.5;
    vec2 f = (fr - clamp(fr, -sharp_rr, sharp_rr)) * sharp_scale + 0.5;
    return texture(t, (fl + f) * sharp_texel).rgb;
}

vec4 scanlines() {
    vec3 c = sharp(uv);
    float y = fract(uv.y * ts.y);                  // 0 at the row's top edge, 1 at its bottom edge
    float scan = 0.5 + 0.5 * sin(3.14159265 * y);  // 0.5 at the edges, 1 in the middle
    return vec4(min(c * mix(0.45, 1.18, scan), vec3(1.0)), 1.0);
}

vec4 crt() {
    vec2 cc = uv * 2.0 - 1.0;
    vec2 k = cc;  // both curvature factors come from the unbent position
    cc.x = k.x * (1.0 + 0.030 * k.y * k.y);
    cc.y = k.y * (1.0 + 0.042 * k.x * k.x);
    vec2 cuv = cc * 0.5 + 0.5;
    if (cuv.x < 0.0 || cuv.x > 1.0 || cuv.y < 0.0 || cuv.y > 1.0)
        return vec4(0.0, 0.0, 0.0, 1.0);  // outside the curved screen

    vec2 texel = cuv * ts;
    float ty = (floor(texel.y) + 0.5) / ts.y;  // the source row's centre
    float dx = 0.35 / ts.x;
    vec3 c = 0.6 * texture(t, vec2(cuv.x, ty)).rgb
           + 0.2 * texture(t, vec2(cuv.x - dx, ty)).rgb
           + 0.2 * texture(t, vec2(cuv.x + dx, ty)).rgb;
    c = pow(c, vec3(2.2));

    // Gaussian beam across the row, wider for brighter rows.
    float y = fract(texel.y) - 0.5;
    float lum = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    float w = mix(0.24, 0.40, lum);
    c *= exp(-(y * y) / (2.0 * w * w));

    // Aperture mask by window-pixel column, counted from the rectangle's left edge.
    int mx = int(gl_FragCoord.x - origin.x) % 3;
    vec3 m = vec3(0.82);
    if (mx == 0) m.r = 1.12;
    else if (mx == 1) m.g = 1.12;
    else m.b = 1.12;
    c *= m;

    vec2 v = cuv * (1.0 - cuv);
    c *= pow(clamp(v.x * v.y * 16.0, 0.0, 1.0), 0.18) * 1.45;
    vec2 e = smoothstep(vec2(0.0), vec2(0.006), cuv) * smoothstep(vec2(0.0), vec2(0.006), 1.0 - cuv);
    c *= e.x * e.y;
    return vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}

void main() {
    if (FILTER == 1)
        color = vec4(texture(t, uv).rgb, 1.0);
    else if (FILTER == 0)
        color = vec4(sharp(uv), 1.0);
    else if (FILTER == 2)
        color = scanlines();
    else
        color = crt();
}
)";

std::string gl_filter_fragment_source(int kind) {
    const char* body = std::strchr(gl_fragment_source, '\n');  // after the "#version" line
    std::string source(gl_fragment_source, size_t(body - gl_fragment_source) + 1);
    source += "#define FILTER " + std::to_string(kind) + "\n";
    source += body + 1;
    return source;
}
