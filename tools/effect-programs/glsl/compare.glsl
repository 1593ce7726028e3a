// Two rendered tiles of a comparison. Mode 2 marks where they differ with
// the colour, 3 where they agree; 4 marks differences by their size, 5
// shows the two half and half, 6 in an 8-pixel checkerboard.

uniform sampler2DRect decalMap;
uniform sampler2DRect decalBMap;
uniform int mode;
uniform vec4 color;
uniform int isInvertedColorSpace;

void main()
{
    vec4 a = texture2DRect(decalMap, DECAL_COORD);
    vec4 b = texture2DRect(decalBMap, DECAL_COORD);
    if (isInvertedColorSpace == 1) {
        a.rgb = vec3(1.0) - a.rgb;
        b.rgb = vec3(1.0) - b.rgb;
    }
    // One 8-bit step apart still counts as the same colour.
    bool same = all(lessThanEqual(abs(a.rgb - b.rgb), vec3(1.5 / 255.0)));
    vec3 result = a.rgb;
    if (mode == 2) {
        if (!same) result = mix(a.rgb, color.rgb, color.a);
    } else if (mode == 3) {
        if (same) result = mix(a.rgb, color.rgb, color.a);
    } else if (mode == 5) {
        result = 0.5 * (a.rgb + b.rgb);
    } else if (mode == 6) {
        vec2 cell = floor(gl_FragCoord.xy / 8.0);
        if (mod(cell.x + cell.y, 2.0) > 0.5) result = b.rgb;
    } else {
        result = mix(a.rgb, color.rgb, clamp(4.0 * length(a.rgb - b.rgb), 0.0, 1.0) * color.a);
    }
    if (isInvertedColorSpace == 1) result = vec3(1.0) - result;
    gl_FragColor = vec4(result, a.a);
}
