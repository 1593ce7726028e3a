!!ARBfp1.0
# Process colours: the label (unit 6) lit by the environment's diffuse
# light (unit 3) at the normal, times the exposure tune.y / 2; plus the
# finish's gloss: the mirrored environment (unit 5, blurrier as the gloss
# definition falls), weighted by the paper's Fresnel table (unit 4) at the
# view angle, the gloss value and the gloss layer's mask (unit 1), and left
# out when the gloss layer is hidden (env 2 w).
PARAM finish = program.env[0];
PARAM flags = program.env[2];
PARAM tune = program.env[3];
TEMP label, mask, n, i, r, d, mirror, f, t;
TEX label, fragment.texcoord[3], texture[6], RECT;
TEX mask, fragment.texcoord[0], texture[1], 2D;
DP3 t.x, fragment.texcoord[1], fragment.texcoord[1];
RSQ t.x, t.x;
MUL n.xyz, fragment.texcoord[1], t.x;
DP3 t.x, fragment.texcoord[2], fragment.texcoord[2];
RSQ t.x, t.x;
MUL i.xyz, fragment.texcoord[2], t.x;
DP3 t.x, n, i;
ADD t.x, t.x, t.x;
MUL t.xyz, n, t.x;
SUB r.xyz, i, t;
MAD r.w, finish.y, -6, 6;
TEX d, n, texture[3], CUBE;
TXB mirror, r, texture[5], CUBE;
DP3 t.x, n, i;
ABS t.x, t.x;
SUB f.x, 1, t.x;
MOV f.y, 0.5;
TEX f, f, texture[4], 2D;
MUL t.x, finish.x, mask.x;
MUL t.x, t.x, f.x;
SUB t.y, 1, flags.w;
MUL t.x, t.x, t.y;
MUL d, d, tune.y;
MUL d, d, 0.5;
MUL mirror, mirror, t.x;
MAD result.color.xyz, label, d, mirror;
MOV result.color.w, 1;
END
