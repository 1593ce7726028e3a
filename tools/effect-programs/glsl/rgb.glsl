// An RGB tile through the profile's RGB map.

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
#ifndef FALLBACK
uniform sampler2D paperMap;
#endif

void main()
{
    vec4 values = texture2DRect(decalMap, DECAL_COORD);
    if (wantsTransferLUT == 1) values = curves(CMYK2CMYKLUT, values, 0.5);
    values *= channelSelector;
    float N = float(XYZLutCellSize);
    vec4 i, f;
    grid(values, N, i, f);
    vec3 xyz = rgbLookup(XYZLUT, i, f, N);
#ifndef FALLBACK
    xyz *= texture2D(paperMap, TILE_COORD).rgb;
#endif
    xyz *= modulation(modMap, MOD_RECT);
    vec3 rgb = displayColour(xyz, XYZtoRGBmatrix, RGB2RGBLUT, whitePointScale, wantsGamutCheck);
    gl_FragColor = vec4(rgb, 1.0) + bitSpice;
}
