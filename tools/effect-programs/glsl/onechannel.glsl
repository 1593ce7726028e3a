// One channel of the tile as gray, through the gray map: the channel's grid
// index picks one node; CMYK separations are shown with ink dark.

uniform sampler2DRect decalMap;
uniform sampler2DRect modMap;
uniform sampler2DRect XYZLUT;
uniform sampler2D RGB2RGBLUT;
uniform mat3 XYZtoRGBmatrix;
uniform vec4 channelSelector;
uniform vec4 bitSpice;
uniform int XYZLutCellSize;
uniform int wantsGamutCheck;
uniform float inversionWeight;
#ifdef FALLBACK
uniform vec4 whitePointScale;
#else
uniform sampler2D paperMap;
// The effect takes no white-point scale.
const vec4 whitePointScale = vec4(1.0);
#endif

void main()
{
    // gDecalOffset has already moved to the plane of the channel.
    float value = dot(texture2DRect(decalMap, DECAL_COORD), channelSelector);
    float N = float(XYZLutCellSize);
    float index = min(floor((N - 1.0) * clamp(value, 0.0, 1.0)), N - 1.0);
    if (inversionWeight > 0.5) index = N - 1.0 - index;
    vec3 xyz = texel(XYZLUT, vec2(index, 0.0)).rgb;
#ifndef FALLBACK
    xyz *= texture2D(paperMap, TILE_COORD).rgb;
#endif
    xyz *= modulation(modMap, MOD_RECT);
    vec3 rgb = displayColour(xyz, XYZtoRGBmatrix, RGB2RGBLUT, whitePointScale, wantsGamutCheck);
    gl_FragColor = vec4(rgb, 1.0) + bitSpice;
}
