#version 120
// The vertex stage of every colour effect: the tile's texel coordinates
// (one plane of it, moved by gDecalOffset) and its 0..1 coordinates.

attribute vec3 Position;
attribute vec2 TexCoord;
uniform mat4 gModelView;
uniform mat4 gProjection; // uploaded transposed
uniform vec4 gDecalScale;
uniform vec4 gDecalOffset;
varying vec2 decalCoord;
varying vec2 tileCoord;

void main()
{
    decalCoord = TexCoord * gDecalScale.xy + gDecalOffset.xy;
    tileCoord = TexCoord;
    gl_Position = (gModelView * vec4(Position, 1.0)) * gProjection;
}
