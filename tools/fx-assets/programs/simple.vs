// Loaded models outside the material passes: position, uv and the normal
// for a light at a point of the world.
attribute vec3 vertexPosition_modelspace;
attribute vec2 vertexUV;
attribute vec3 vertexNormal_modelspace;
uniform mat4 MVP;
uniform mat4 V;
uniform mat4 M;
uniform mat4 MV;
uniform vec3 LightPosition_worldspace;
varying vec2 uv;
varying float lit;

void main()
{
    gl_Position = MVP * vec4(vertexPosition_modelspace, 1.0);
    uv = vertexUV;
    vec3 world = (M * vec4(vertexPosition_modelspace, 1.0)).xyz;
    vec3 normal = normalize((M * vec4(vertexNormal_modelspace, 0.0)).xyz);
    lit = max(dot(normal, normalize(LightPosition_worldspace - world)), 0.0);
}
