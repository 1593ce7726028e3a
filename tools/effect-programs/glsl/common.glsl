// The arithmetic every colour effect shares, in the CPU renderer's order:
// transfer curves, grid points, multilinear look-ups in the maps
// (bilinear steps through the texture filter: the renderer binds the maps
// linear whatever the tile's magnification), the map XYZ scale, the display
// matrix and the display look-up table. Tables looked up entry by entry
// (curves, display, gray map) are read at texel centres.

// Map XYZ is value / 200, so twice it is 1 at Y 100: the paper of a
// relative colorimetric map is the display's white.
const float kXYZScale = 2.0;
// A spectrum's weighted sum under D50 gives a perfect reflector Y 98.2; this
// brings it to 100.
const float kSpectralWhite = 1.0183299;
// The display colour context's tone tables have 2048 entries.
const float kLUTEntries = 2048.0;
// Curve tables (CMYK2CMYK, Spot2Spot) have 256 entries a row.
const float kCurveEntries = 256.0;
// Shown where the inks exceed the total-ink limit.
const vec3 kInkWarning = vec3(1.0, 0.0, 1.0);

// Texel (x, y) of a rectangle map, exactly.
vec4 texel(sampler2DRect map, vec2 at)
{
    return texture2DRect(map, at + vec2(0.5));
}

// Between texels base and base + (1, 1), fractions f: the texture filter
// (the renderer binds the maps linear).
vec4 bilinear(sampler2DRect map, vec2 base, vec2 f)
{
    return texture2DRect(map, base + f + vec2(0.5));
}

// Each lane through its curve: the entry of the value's upper byte.
vec4 curves(sampler2D table, vec4 v, float row)
{
    vec4 s = (floor(clamp(v, 0.0, 1.0) * (65535.0 / kCurveEntries) + 0.001) + 0.5) / kCurveEntries;
    return vec4(texture2D(table, vec2(s.x, row)).x, texture2D(table, vec2(s.y, row)).y,
                texture2D(table, vec2(s.z, row)).z, texture2D(table, vec2(s.w, row)).w);
}

// Grid index and fraction of device values on an N-point grid; a full value
// is the last cell's upper end, so the upper neighbour stays inside the grid.
void grid(vec4 d, float N, out vec4 i, out vec4 f)
{
    vec4 g = (N - 1.0) * clamp(d, 0.0, 1.0);
    i = min(floor(g), vec4(max(N - 2.0, 0.0)));
    f = g - i;
}

// A CMYK-laid map (or one spectral plane of it, from column x0): node
// (c, m, y, k) at column y N + k, row c N + m; bilinear in K and M, then
// linear in Y and C.
vec4 separated(sampler2DRect map, vec4 i, vec4 f, float N, float x0)
{
    vec2 base = vec2(x0 + i.z * N + i.w, i.x * N + i.y);
    vec2 kf = vec2(f.w, f.y);
    vec4 A = bilinear(map, base, kf);
    vec4 B = bilinear(map, base + vec2(N, 0.0), kf);
    vec4 C = bilinear(map, base + vec2(0.0, N), kf);
    vec4 D = bilinear(map, base + vec2(N, N), kf);
    vec4 a = A + (B - A) * f.z;
    vec4 c = C + (D - C) * f.z;
    return a + (c - a) * f.x;
}

// An RGB map: node (r, g, b) at column g N + b, row r; bilinear in blue and
// red, linear in green.
vec3 rgbLookup(sampler2DRect map, vec4 i, vec4 f, float N)
{
    vec2 base = vec2(i.y * N + i.z, i.x);
    vec2 bf = vec2(f.z, f.x);
    vec3 A = bilinear(map, base, bf).rgb;
    vec3 B = bilinear(map, base + vec2(N, 0.0), bf).rgb;
    return A + (B - A) * f.y;
}

// Map XYZ to display values through the matrix (uploaded transposed) and
// the display's tone table; pure green outside the gamut when asked.
vec3 displayColour(vec3 xyz, mat3 toRGB, sampler2D table, vec4 whiteScale, int gamutCheck)
{
    vec3 rgb = (xyz * kXYZScale) * toRGB;
    rgb *= whiteScale.rgb;
    if (gamutCheck == 1 && (any(lessThan(rgb, vec3(0.0))) || any(greaterThan(rgb, vec3(1.0)))))
        rgb = vec3(0.0, 1.0, 0.0);
    vec3 s = (floor(clamp(rgb, 0.0, 1.0) * (kLUTEntries - 1.0) + 0.5) + 0.5) / kLUTEntries;
    return vec3(texture2D(table, vec2(s.r, 0.5)).r, texture2D(table, vec2(s.g, 0.5)).g,
                texture2D(table, vec2(s.b, 0.5)).b);
}

// The paper modulation at this fragment: the map spans the renderer's
// viewport (rect.xy) drawn into a GL viewport of rect.zw pixels.
vec3 modulation(sampler2DRect map, vec4 rect)
{
    vec2 at = gl_FragCoord.xy / max(rect.zw, vec2(1.0)) * rect.xy;
    return texture2DRect(map, at).rgb;
}
