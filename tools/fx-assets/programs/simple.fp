uniform sampler2D TextureSampler;
varying vec2 uv;
varying float lit;

void main() { gl_FragColor = vec4(texture2D(TextureSampler, uv).rgb * (0.3 + 0.7 * lit), 1.0); }
