#version 120
#extension GL_ARB_texture_rectangle : enable
varying vec2 decalCoord;
varying vec2 tileCoord;
uniform vec4 gModRect;
#define DECAL_COORD decalCoord
#define TILE_COORD tileCoord
#define MOD_RECT gModRect
