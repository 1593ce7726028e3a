// One spot or special ink laid over the label: its colour lit by the
// environment's diffuse light, plus its gloss from the stack of lat-long
// reflection maps (the sharpest first; glossier inks take sharper maps),
// weighted by the paper's Fresnel table; its coverage is the channel's
// mask times its opacity.
uniform sampler2D decalMap;
uniform sampler2D decalMaskMap;
uniform sampler2D reflectionEnv;
uniform sampler2D fresnelLUT;
uniform samplerCube diffuseEnv;
uniform samplerCube mirrorReflectionEnv;
uniform vec4 spotColor;
uniform float spotGloss;
uniform float gloss;
uniform float glossDefinition;
uniform float glossTransparency;
uniform float fresnelMultiplier;
uniform float numberOfLatLongsMinusOne;
uniform float latLongHeight;
uniform vec4 tuneParams;
uniform float noGloss;

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    float mask = texture2D(decalMaskMap, uv).r;
    vec3 n = normalize(gl_TexCoord[1].xyz);
    vec3 i = normalize(gl_TexCoord[2].xyz);
    vec3 r = reflect(i, n);
    vec3 light = textureCube(diffuseEnv, n).rgb * tuneParams.y * 0.5;
    float maps = max(numberOfLatLongsMinusOne, 1.0);
    float k = floor(clamp(1.0 - spotGloss, 0.0, 1.0) * (maps - 1.0) + 0.5);
    float u = (atan(r.x, r.z) + 3.14159265) / 6.28318531;
    float v = (k + acos(clamp(r.y, -1.0, 1.0)) / 3.14159265) * latLongHeight;
    vec3 shine = texture2D(reflectionEnv, vec2(u, v)).rgb;
    float fresnel = texture2D(fresnelLUT, vec2(1.0 - abs(dot(n, i)), 0.5)).r * fresnelMultiplier;
    vec3 colour = spotColor.rgb * light + spotGloss * fresnel * shine * (1.0 - noGloss);
    gl_FragColor = vec4(colour, spotColor.a * mask);
}
