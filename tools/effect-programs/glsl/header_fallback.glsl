#version 120
#extension GL_ARB_texture_rectangle : enable
// Under the ARB vertex program of its kind: texel coordinates in texture
// coordinate 0, the 0..1 ones in 1, the modulation rectangle in 2.
#define FALLBACK 1
#define DECAL_COORD gl_TexCoord[0].xy
#define TILE_COORD gl_TexCoord[1].xy
#define MOD_RECT gl_TexCoord[2]
