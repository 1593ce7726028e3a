// An already rendered tile (display values), over the paper and its
// modulation, with the white-point scale and the dithering offset.

uniform sampler2DRect cacheMap;
uniform sampler2DRect modMap;
uniform vec4 bitSpice;
uniform vec4 whitePointScale;
#ifdef FALLBACK
uniform vec2 cacheMapScaler;
#else
uniform sampler2D paperMap;
#endif

void main()
{
#ifdef FALLBACK
    vec4 colour = texture2DRect(cacheMap, DECAL_COORD * cacheMapScaler);
    vec3 under = vec3(1.0);
#else
    vec4 colour = texture2DRect(cacheMap, DECAL_COORD);
    vec3 under = texture2D(paperMap, TILE_COORD).rgb;
#endif
    colour.rgb *= under * modulation(modMap, MOD_RECT) * whitePointScale.rgb;
    gl_FragColor = colour + bitSpice;
}
