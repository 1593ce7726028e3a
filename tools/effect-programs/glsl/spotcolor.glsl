// CMYK or spot-only tiles with spot channels: a pixel without spot ink
// takes the profile's colorimetric map; one with spot ink builds its
// reflectance spectrum (the profile's spectral map at its CMYK, then each
// spot ink over it through the spot map's exponent, gain, offset and
// ceiling) and weights it to XYZ.
//
// Texture values: spectral maps hold reflectance (percent / 200); the spot
// map holds v x 32767 in 16-bit integers (kSpotScale undoes that).

uniform sampler2DRect decalMap;
uniform sampler2DRect spotLUT;
uniform sampler2DRect spectralWeightsLUT;
uniform sampler2DRect CMYKSpectralLUT;
uniform sampler2DRect XYZLUT;
uniform sampler2D RGB2RGBLUT;
uniform sampler2D CMYK2CMYKLUT;
uniform sampler2D Spot2SpotLUT;
uniform vec3 normalizer;
uniform mat3 XYZtoRGBmatrix;
uniform int decalHeight;
uniform float planeSkip;
uniform int spotSetIndex;
uniform int CMYKSpectralLUTCount;
uniform vec4 spotChannelSelector;
uniform vec4 spotChannelSelector2;
uniform vec4 CMYKChannelSelector;
uniform int wantsTransferLUT;
uniform int wantsSpotTransferLUT;
uniform int wantsGamutCheck;
uniform int wantsTotalInkCoverageCheck;
uniform float maxTotalInkCoverage; // percent, every ink summed
uniform vec4 whitePointScale;
#ifndef FALLBACK
uniform sampler2D paperMap;
uniform sampler2DRect spotLUTDefault;
uniform sampler2DRect CMYKSpectralLUTDefault;
uniform sampler2DRect XYZLUTDefault;
uniform vec4 cmykChannelOpacity;
uniform vec4 spotChannelOpacity;
uniform vec4 spotChannelOpacity2;
#endif

const float kSpotScale = 65535.0 / 32767.0;
// The reflectance of an ideal white in the maps' encoding (100 % / 200).
const float kIdealWhite = 0.5;

// a R^p + o, with 0^0 = 1 as the CPU renderer's pow gives.
vec4 inkOver(vec4 R, vec4 p, vec4 a, vec4 o)
{
    vec4 powered = pow(max(R, vec4(1e-30)), p);
    powered = mix(powered, vec4(equal(p, vec4(0.0))), vec4(lessThanEqual(R, vec4(0.0))));
    return a * powered + o;
}

// One spot ink of tint t in slot s over the reflectance of band group b,
// with the black value d3 choosing the ceiling.
vec4 spotOver(sampler2DRect map, vec4 R, int b, float slot, float t, float d3)
{
    float column = float(64 * b + 32) + 31.0 * t;
    float ci = floor(column), cf = column - ci;
    float row = 35.0 * slot;
    vec4 p = bilinear(map, vec2(ci, row), vec2(cf, 0.0)) * kSpotScale;
    vec4 a = bilinear(map, vec2(ci, row + 1.0), vec2(cf, 0.0)) * kSpotScale;
    vec4 o = bilinear(map, vec2(ci, row + 2.0), vec2(cf, 0.0)) * kSpotScale;
    vec2 at = vec2(float(64 * b) + 31.0 * d3, row + 3.0 + 31.0 * t);
    vec2 base = floor(at);
    vec4 c = bilinear(map, base, at - base) * kSpotScale;
    return max(min(R, min(max(inkOver(R, p, a, o), vec4(0.0)), c)), vec4(0.0));
}

void main()
{
    float height = float(decalHeight);
    bool withProcess = spotSetIndex == 1;
    float N = withProcess ? floor(sqrt(planeSkip) + 0.5) : 1.0;

    vec4 ink = withProcess ? texture2DRect(decalMap, DECAL_COORD) : vec4(0.0);
    if (wantsTransferLUT == 1) ink = curves(CMYK2CMYKLUT, ink, 0.5);
    ink *= CMYKChannelSelector;
    vec4 i, f;
    grid(ink, N, i, f);

    // The spot groups follow the process plane (or start the tile).
    vec2 plane0 = DECAL_COORD + vec2(0.0, height * float(spotSetIndex));
    vec4 spots[2];
    spots[0] = texture2DRect(decalMap, plane0);
    spots[1] = texture2DRect(decalMap, plane0 + vec2(0.0, height));
    if (wantsSpotTransferLUT == 1) {
        spots[0] = curves(Spot2SpotLUT, spots[0], 0.25);
        spots[1] = curves(Spot2SpotLUT, spots[1], 0.75);
    }
    spots[0] *= spotChannelSelector;
    spots[1] *= spotChannelSelector2;
    float spotInk = dot(spots[0], vec4(1.0)) + dot(spots[1], vec4(1.0));

    vec3 xyz;
    if (spotInk <= 0.0 || CMYKSpectralLUTCount < 1) {
        xyz = separated(XYZLUT, i, f, N, 0.0).rgb;
#ifndef FALLBACK
        float opacity = clamp(dot(cmykChannelOpacity, ink), 0.0, 1.0);
        if (opacity > 0.0) xyz = mix(xyz, separated(XYZLUTDefault, i, f, N, 0.0).rgb, opacity);
#endif
    } else {
        vec4 R[8];
        for (int b = 0; b < 8; ++b) {
            R[b] = clamp(separated(CMYKSpectralLUT, i, f, N, float(b) * planeSkip), 0.0, 1.0);
#ifndef FALLBACK
            float opacity = clamp(dot(cmykChannelOpacity, ink), 0.0, 1.0);
            if (opacity > 0.0)
                R[b] = mix(R[b], clamp(separated(CMYKSpectralLUTDefault, i, f, N, float(b) * planeSkip), 0.0, 1.0),
                           opacity);
#endif
        }
        float d3 = clamp(ink.w, 0.0, 1.0);
        for (int g = 0; g < 2; ++g) {
            for (int k = 0; k < 4; ++k) {
                float t = spots[g][k];
                if (t <= 0.0) continue;
                float slot = float(4 * g + k + 3);
#ifndef FALLBACK
                float opacity = g == 0 ? spotChannelOpacity[k] : spotChannelOpacity2[k];
#endif
                for (int b = 0; b < 8; ++b) {
                    vec4 over = spotOver(spotLUT, R[b], b, slot, t, d3);
#ifndef FALLBACK
                    // An opaque spot hides what lies under it: it shows as
                    // printed on an ideal white.
                    if (opacity > 0.0)
                        over = mix(over, spotOver(spotLUTDefault, vec4(kIdealWhite), b, slot, t, 0.0), opacity);
#endif
                    R[b] = over;
                }
            }
        }
        xyz = vec3(0.0);
        for (int b = 0; b < 8; ++b)
            for (int l = 0; l < 4; ++l) xyz += R[b][l] * texel(spectralWeightsLUT, vec2(float(4 * b + l), 0.0)).rgb;
        xyz *= normalizer * kSpectralWhite;
    }
#ifndef FALLBACK
    xyz *= texture2D(paperMap, TILE_COORD).rgb;
#endif
    vec3 rgb = displayColour(xyz, XYZtoRGBmatrix, RGB2RGBLUT, whitePointScale, wantsGamutCheck);
    float total = dot(ink + spots[0] + spots[1], vec4(100.0));
    if (wantsTotalInkCoverageCheck == 1 && total > maxTotalInkCoverage) rgb = kInkWarning;
    gl_FragColor = vec4(rgb, 1.0);
}
