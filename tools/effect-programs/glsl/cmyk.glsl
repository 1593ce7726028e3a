// A CMYK tile through the profile's CMYK map.

uniform sampler2DRect decalMap;
uniform sampler2DRect modMap;
uniform sampler2DRect XYZLUT;
uniform sampler2D RGB2RGBLUT;
uniform sampler2D CMYK2CMYKLUT;
uniform mat3 XYZtoRGBmatrix;
uniform vec4 channelSelector;
uniform vec4 bitSpice;
uniform vec4 whitePointScale;
uniform int XYZLutCellSize;
uniform int wantsTransferLUT;
uniform int wantsGamutCheck;
uniform int wantsTotalInkCoverageCheck;
uniform float maxTotalInkCoverage; // percent, the four inks summed
#ifndef FALLBACK
uniform sampler2D paperMap;
uniform sampler2DRect XYZLUTDefault;
uniform vec4 cmykChannelOpacity;
#endif

void main()
{
    vec4 ink = texture2DRect(decalMap, DECAL_COORD);
    if (wantsTransferLUT == 1) ink = curves(CMYK2CMYKLUT, ink, 0.5);
    ink *= channelSelector;
    float N = float(XYZLutCellSize);
    vec4 i, f;
    grid(ink, N, i, f);
    vec3 xyz = separated(XYZLUT, i, f, N, 0.0).rgb;
#ifndef FALLBACK
    // An opaque process ink shows as the reference printing condition
    // prints it; opacity 0 (the default) leaves the proof's own colour.
    float opacity = clamp(dot(cmykChannelOpacity, ink), 0.0, 1.0);
    if (opacity > 0.0) xyz = mix(xyz, separated(XYZLUTDefault, i, f, N, 0.0).rgb, opacity);
    xyz *= texture2D(paperMap, TILE_COORD).rgb;
#endif
    xyz *= modulation(modMap, MOD_RECT);
    vec3 rgb = displayColour(xyz, XYZtoRGBmatrix, RGB2RGBLUT, whitePointScale, wantsGamutCheck);
    if (wantsTotalInkCoverageCheck == 1 && dot(ink, vec4(100.0)) > maxTotalInkCoverage) rgb = kInkWarning;
    gl_FragColor = vec4(rgb, 1.0) + bitSpice;
}
