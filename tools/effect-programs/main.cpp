// Writes the program files of the tile renderers' colour effects into the
// viewer's resources folder:
//   <kind>2024_2.0.vp, <kind>2024_fragment_2.0.glsl   the GLSL effects
//   <kind>_vertex.glsl                                the fallback's ARB vertex programs
//   <kind>_fragment.glsl                              its GLSL fragment programs
//   <kind>.fp                                         its ARB fragment programs
//   nosubstrate.tif                                   the white paper of proofs without a substrate
// The GLSL files are composed from the templates in glsl/; the ARB
// programs are generated here, unrolled, as ARB programs have no loops.
//
// Usage: orvane-effect-programs <template folder> <output folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file)
{
    // Binary, so the text keeps its exact bytes and can be compared with what writeAll stored.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const fs::path& file, const std::string& text)
{
    // Rewritten only when it changes, so the build does not redo what uses it.
    if (fs::exists(file) && readAll(file) == text) return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text)) throw std::runtime_error("cannot write " + file.string());
}

// ---- ARB fragment programs ------------------------------------------------------

std::string num(double v)
{
    char text[32];
    // Nine significant digits are enough to bring a float back unchanged, and whole numbers come
    // out bare: 31 gives 31, 65535 / 256 gives 255.996094.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string vec(double x, double y, double z, double w)
{
    return "{" + num(x) + ", " + num(y) + ", " + num(z) + ", " + num(w) + "}";
}

// One program: temporaries are declared as they are first named.
class Arb {
public:
    // Registers the name at its first use and returns it, so the call can stand inside an op line.
    // A temporary written as plain text must have gone through here in the same program, or it is
    // missing from the TEMP lines. A repeated name is the same register, so helpers with fixed
    // names overwrite their earlier values.
    std::string t(const std::string& name)
    {
        for (const auto& n : myTemps)
            if (n == name) return name;
        myTemps.push_back(name);
        return name;
    }
    void op(const std::string& line) { myBody << "    " << line << ";\n"; }
    void note(const std::string& text) { myBody << "    # " << text << "\n"; }
    /// `compact` drops indents and notes, and the blanks after commas.
    std::string text(const std::string& header, bool compact = false) const
    {
        // The TEMP lines are put together here, ahead of the body, because the list is complete
        // only once the last instruction has been added.
        std::ostringstream out;
        out << "!!ARBfp1.0\n" << header;
        if (compact) {
            std::istringstream lines(myBody.str());
            std::string line, body;
            while (std::getline(lines, line)) {
                const std::size_t start = line.find_first_not_of(' ');
                if (start == std::string::npos || line[start] == '#') continue;
                // The blank after the opcode stays, since it follows no comma: "MUL ink, ink,
                // planes.w" becomes "MUL ink,ink,planes.w".
                for (std::size_t i = start; i < line.size(); ++i)
                    if (!(line[i] == ' ' && i > start && line[i - 1] == ',')) body += line[i];
                body += '\n';
            }
            for (std::size_t i = 0; i < myTemps.size(); i += 16) {
                out << "TEMP ";
                for (std::size_t j = i; j < myTemps.size() && j < i + 16; ++j) out << (j > i ? "," : "") << myTemps[j];
                out << ";\n";
            }
            out << body << "END\n";
            return out.str();
        }
        for (std::size_t i = 0; i < myTemps.size(); i += 8) {
            out << "TEMP ";
            for (std::size_t j = i; j < myTemps.size() && j < i + 8; ++j) out << (j > i ? ", " : "") << myTemps[j];
            out << ";\n";
        }
        out << myBody.str() << "END\n";
        return out.str();
    }

private:
    std::vector<std::string> myTemps;
    std::ostringstream myBody;
};

const char* const kCommonHeader =
    "# Generated: the fallback colour effect of one image kind for ARB\n"
    "# fragment programs, under the ARB vertex program of the kind (texel\n"
    "# coordinates in texture coordinate 0, the modulation rectangle in 2).\n"
    "# Texture values are half floats.\n"
    "ATTRIB decal = fragment.texcoord[0];\n"
    "ATTRIB modRect = fragment.texcoord[2];\n"
    "ATTRIB window = fragment.position;\n";

// dst = the texel at coordinate temp `at` (+0.5 already added).
void texel(Arb& a, const std::string& dst, const std::string& at, int unit, const char* target = "RECT")
{
    // RECT coordinates count in texels, 2D coordinates run from 0 to 1; that is why the callers
    // that pass 2D divide by the table width first.
    a.op("TEX " + a.t(dst) + ", " + at + ", texture[" + std::to_string(unit) + "], " + target);
}

// dst = bilinear between texel `base` and base + (1, 1), fractions fx, fy (operands).
void bilinear(Arb& a, const std::string& dst, const std::string& base, const std::string& fx, const std::string& fy,
              int unit)
{
    // bc steps through the texels (0,0), (1,0), (0,1), (1,1), each addition starting from the one
    // before, so the order of these lines matters. bc and b00 to b11 are overwritten by the next
    // call; only dst is for the caller.
    const std::string c = a.t("bc");
    a.op("ADD " + c + ", " + base + ", " + vec(0.5, 0.5, 0, 0));
    texel(a, "b00", c, unit);
    a.op("ADD " + c + ", " + c + ", " + vec(1, 0, 0, 0));
    texel(a, "b10", c, unit);
    a.op("ADD " + c + ", " + c + ", " + vec(-1, 1, 0, 0));
    texel(a, "b01", c, unit);
    a.op("ADD " + c + ", " + c + ", " + vec(1, 0, 0, 0));
    texel(a, "b11", c, unit);
    // LRP d, f, b, a gives f b + (1 - f) a: with fx 0.25 the row becomes a quarter of the right
    // texel and three quarters of the left.
    a.op("LRP b00, " + fx + ", b10, b00");
    a.op("LRP b01, " + fx + ", b11, b01");
    a.op("LRP " + a.t(dst) + ", " + fy + ", b01, b00");
}

// dst = the CMYK-laid map at grid i (temp), fractions f (temp), N (scalar
// operand), from column x0 (scalar operand or constant).
void separated(Arb& a, const std::string& dst, const std::string& N, const std::string& x0, int unit)
{
    // Needs grid() to have run, as it reads gi and gf by name. The column counts blocks of z with
    // w inside them, the row blocks of x with y inside them: with N 16, x0 0 and gi (2, 3, 4, 5)
    // the column is 4 x 16 + 5 = 69 and the row 2 x 16 + 3 = 35.
    const std::string base = a.t("sb"), moved = a.t("sm");
    a.op("MOV " + base + ", " + vec(0, 0, 0, 0));
    a.op("MAD " + base + ".x, gi.z, " + N + ", gi.w");
    a.op("ADD " + base + ".x, " + base + ".x, " + x0);
    a.op("MAD " + base + ".y, gi.x, " + N + ", gi.y");
    // Neighbouring texels of a block differ by one step of w across and one of y down, so one
    // bilinear read settles those two lanes.
    bilinear(a, "sA", base, "gf.w", "gf.y", unit);
    // N columns on is the next step of z, N rows on the next step of x. The four reads are the
    // corners for these two, blended in z first and then in x: sixteen texels in all.
    a.op("MOV " + moved + ", " + base);
    a.op("ADD " + moved + ".x, " + base + ".x, " + N);
    bilinear(a, "sB", moved, "gf.w", "gf.y", unit);
    a.op("MOV " + moved + ", " + base);
    a.op("ADD " + moved + ".y, " + base + ".y, " + N);
    bilinear(a, "sC", moved, "gf.w", "gf.y", unit);
    a.op("ADD " + moved + ".x, " + moved + ".x, " + N);
    bilinear(a, "sD", moved, "gf.w", "gf.y", unit);
    a.op("LRP sA, gf.z, sB, sA");
    a.op("LRP sC, gf.z, sD, sC");
    a.op("LRP " + a.t(dst) + ", gf.x, sC, sA");
}

// gi, gf = grid index and fraction of `values` (clamped) on an N-point grid;
// a full value is the last cell's upper end (index N - 2, fraction 1).
void grid(Arb& a, const std::string& values, const std::string& N)
{
    a.op("SUB " + a.t("gn") + ".x, " + N + ", 1");
    a.op("SUB gn.y, " + N + ", 2");
    // A one-point grid would give N - 2 = -1. Held at 0, index and fraction are 0 for every value,
    // and the upper neighbours get no weight.
    a.op("MAX gn.y, gn.y, 0");
    a.op("MOV_SAT " + a.t("gd") + ", " + values);
    a.op("MUL gd, gd, gn.x");
    a.op("FLR " + a.t("gi") + ", gd");
    // With N 16, 0.5 becomes 7.5, so index 7 and fraction 0.5, while 1 becomes 15 and is held at
    // index 14 with fraction 1. Without the MIN its upper neighbour would lie outside the grid.
    a.op("MIN gi, gi, gn.y");
    a.op("SUB " + a.t("gf") + ", gd, gi");
}

// Each lane of `values` through its row of the 256-entry curve table on `unit`.
void curves(Arb& a, const std::string& values, int unit, double row, const std::string& flag)
{
    const std::string s = a.t("cs"), at = a.t("ca"), out = a.t("co");
    a.op("MOV_SAT " + s + ", " + values);
    // Picks the entry by the high byte of the 16-bit value: 128 / 255 is 32896, divided by 256 is
    // 128.5, so entry 128; 1 gives 255.996, entry 255. The 0.001 keeps a value that belongs on a
    // whole number from dropping an entry through rounding.
    a.op("MAD " + s + ", " + s + ", " + vec(65535.0 / 256, 65535.0 / 256, 65535.0 / 256, 65535.0 / 256) + ", " +
         vec(0.001, 0.001, 0.001, 0.001));
    a.op("FLR " + s + ", " + s);
    // To the middle of the entry, then to the 0..1 range of the 2D target: entry 255 is read at
    // 255.5 / 256.
    a.op("ADD " + s + ", " + s + ", " + vec(0.5, 0.5, 0.5, 0.5));
    a.op("MUL " + s + ", " + s + ", " + vec(1.0 / 256, 1.0 / 256, 1.0 / 256, 1.0 / 256));
    const char lanes[] = "xyzw";
    // The lanes hold different values, so each needs a read of its own and keeps only its own lane
    // of the texel.
    for (int k = 0; k < 4; ++k) {
        a.op("MOV " + at + ", " + vec(0, row, 0, 0));
        a.op("MOV " + at + ".x, " + s + "." + lanes[k]);
        texel(a, "cl", at, unit, "2D");
        a.op("MOV " + out + "." + lanes[k] + ", cl." + lanes[k]);
    }
    // A flag of 1 takes the curves' result, 0 leaves the values as they came, without the clamp.
    a.op("LRP " + values + ", " + flag + ", " + out + ", " + values);
}

// result rgb in temp "rgb" from map XYZ in `xyz`: matrix rows (params),
// white-point scale, gamut check (scalar operand), display table on unit 6.
void display(Arb& a, const std::string& xyz, const std::string& row0, const std::string& row1, const std::string& row2,
             const std::string& whiteScale, const std::string& gamutFlag)
{
    const double s = 2.0; // map XYZ is value / 200
    // Scales the caller's register in place, so it no longer holds the map's value afterwards. A
    // stored 0.5 stands for 100 and becomes 1.
    a.op("MUL " + xyz + ", " + xyz + ", " + vec(s, s, s, s));
    a.op("DP3 " + a.t("rgb") + ".x, " + row0 + ", " + xyz);
    a.op("DP3 rgb.y, " + row1 + ", " + xyz);
    a.op("DP3 rgb.z, " + row2 + ", " + xyz);
    a.op("MUL rgb, rgb, " + whiteScale);
    a.note("pure green outside the display's gamut");
    // Has to come before the clamp below, which would hide the overshoot. An rgb of (1.2, -0.1,
    // 0.5) sets one lane in over and one in out; their sum 2 is capped at 1, so the flag is
    // multiplied by 0 or 1 only.
    a.op("SLT " + a.t("out") + ", rgb, " + vec(0, 0, 0, 0));
    a.op("SLT " + a.t("over") + ", " + vec(1, 1, 1, 1) + ", rgb");
    a.op("ADD out, out, over");
    a.op("DP3 out.x, out, " + vec(1, 1, 1, 0));
    a.op("MIN out.x, out.x, 1");
    a.op("MUL out.x, out.x, " + gamutFlag);
    a.op("LRP rgb.xyz, out.x, " + vec(0, 1, 0, 0) + ", rgb");
    a.op("MOV_SAT rgb, rgb");
    // Rounds to the nearest of 2048 entries and aims at its middle: 0.5 gives entry 1024, read at
    // 1024.5 / 2048, and 1 gives 2047, the last one.
    a.op("MAD rgb, rgb, " + vec(2047, 2047, 2047, 2047) + ", " + vec(0.5, 0.5, 0.5, 0.5));
    a.op("FLR rgb, rgb");
    a.op("ADD rgb, rgb, " + vec(0.5, 0.5, 0.5, 0.5));
    a.op("MUL rgb, rgb, " + vec(1.0 / 2048, 1.0 / 2048, 1.0 / 2048, 1.0 / 2048));
    const char lanes[] = "xyz";
    for (int c = 0; c < 3; ++c) {
        a.op("MOV " + a.t("la") + ", " + vec(0, 0.5, 0, 0));
        a.op("MOV la.x, rgb." + std::string(1, lanes[c]));
        texel(a, "lt", "la", 6, "2D");
        a.op("MOV " + a.t("shown") + "." + lanes[c] + ", lt." + lanes[c]);
    }
    a.op("MOV shown.w, 1");
}

// The warning colour where the inks (summed, percent) exceed the limit.
void inkWarning(Arb& a, const std::string& inks, const std::string& limit, const std::string& enabled)
{
    a.note("total ink over the limit (percent)");
    // Inks of (1, 1, 0.5, 0.5) total 300. The comparison is strict, so a total equal to the limit
    // is not marked.
    a.op("DP4 " + a.t("total") + ".x, " + inks + ", " + vec(100, 100, 100, 100));
    a.op("SLT total.x, " + limit + ", total.x");
    a.op("MUL total.x, total.x, " + enabled);
    // Changes shown, so display() has to run first.
    a.op("LRP shown.xyz, total.x, " + vec(1, 0, 1, 0) + ", shown");
}

// mod = the modulation texture (unit 1) at this fragment.
void modulation(Arb& a)
{
    // The MAX keeps the divisors at 1 or more, as RCP of 0 gives nothing usable. The window
    // position is scaled from the size in z, w to the one in x, y: with modRect (512, 256, 1024,
    // 512), window (512, 256) reads texel (256, 128).
    a.op("MAX " + a.t("mr") + ", modRect, " + vec(1, 1, 1, 1));
    a.op("MOV " + a.t("mi") + ", " + vec(1, 1, 1, 1));
    a.op("RCP mi.x, mr.z");
    a.op("RCP mi.y, mr.w");
    a.op("MUL " + a.t("mc") + ", window, mi");
    a.op("MUL mc, mc, modRect");
    texel(a, "mod", "mc", 1);
}

std::string cacheProgram()
{
    Arb a;
    texel(a, "colour", "decal", 0);
    modulation(a);
    // Only xyz is scaled; the tile's alpha reaches the result with just spice added.
    a.op("MUL colour.xyz, colour, mod");
    a.op("MUL colour.xyz, colour, white");
    a.op("ADD result.color, colour, spice");
    return a.text(std::string(kCommonHeader) + "PARAM spice = program.env[1];\nPARAM white = program.env[4];\n");
}

std::string colourProgram(bool cmyk)
{
    Arb a;
    texel(a, "ink", "decal", 2);
    curves(a, "ink", 5, 0.5, "transfer.x");
    // After the curves and before the grid, so a lane whose selector is 0 counts as no ink in the
    // map and, for CMYK, in the ink total.
    a.op("MUL ink, ink, selector");
    grid(a, "ink", "cell.x");
    if (cmyk) {
        separated(a, "xyz", "cell.x", "0", 0);
    } else {
        a.note("RGB: bilinear in blue and red, linear in green");
        // Green selects a block of N columns, blue the column in it, red the row: with N 16 and gi
        // (3, 2, 5) that is column 2 x 16 + 5 = 37, row 3. One green step is N columns, so two
        // bilinear reads are enough.
        a.op("MAD " + a.t("rb") + ".x, gi.y, cell.x, gi.z");
        a.op("MOV rb.y, gi.x");
        bilinear(a, "rA", "rb", "gf.z", "gf.x", 0);
        a.op("ADD rb.x, rb.x, cell.x");
        bilinear(a, "rB", "rb", "gf.z", "gf.x", 0);
        a.op("LRP " + a.t("xyz") + ", gf.y, rB, rA");
    }
    modulation(a);
    // The modulation acts on XYZ, so it has to come before the matrix in display().
    a.op("MUL xyz, xyz, mod");
    display(a, "xyz", "row0", "row1", "row2", "white", "flags.x");
    // On a pixel with both warnings the ink colour replaces the gamut green, as it is blended in
    // later.
    if (cmyk) inkWarning(a, "ink", "flags.z", "flags.y");
    a.op("ADD result.color, shown, spice");
    return a.text(std::string(kCommonHeader) +
                  "PARAM spice = program.env[1];\nPARAM cell = program.env[2];\nPARAM selector = program.env[3];\n"
                  "PARAM white = program.env[4];\nPARAM row0 = program.env[6];\nPARAM row1 = program.env[7];\n"
                  "PARAM row2 = program.env[8];\nPARAM flags = program.env[9];\nPARAM transfer = program.env[47];\n");
}

std::string oneChannelProgram()
{
    Arb a;
    texel(a, "ink", "decal", 2);
    // A selector with a single 1 picks that channel as one scalar, which then indexes the first
    // row of the map.
    a.op("DP4 " + a.t("v") + ".x, ink, selector");
    a.op("MOV_SAT v.x, v.x");
    a.op("SUB " + a.t("n") + ".x, cell.x, 1");
    a.op("MUL v.x, v.x, n.x");
    // Whole entries only, no blending: with 256 entries, 0.25 gives 63.75 and so entry 63, or 255
    // - 63 = 192 when inversion.x is 1.
    a.op("FLR v.x, v.x");
    a.note("a CMYK separation shows ink dark");
    a.op("SUB v.y, n.x, v.x");
    a.op("LRP v.x, inversion.x, v.y, v.x");
    a.op("MOV " + a.t("at") + ", " + vec(0.5, 0.5, 0, 0));
    a.op("ADD at.x, v.x, 0.5");
    texel(a, "xyz", "at", 0);
    modulation(a);
    a.op("MUL xyz, xyz, mod");
    display(a, "xyz", "row0", "row1", "row2", "white", "flags.x");
    a.op("ADD result.color, shown, spice");
    return a.text(std::string(kCommonHeader) +
                  "PARAM spice = program.env[1];\nPARAM cell = program.env[2];\nPARAM selector = program.env[3];\n"
                  "PARAM white = program.env[4];\nPARAM row0 = program.env[6];\nPARAM row1 = program.env[7];\n"
                  "PARAM row2 = program.env[8];\nPARAM flags = program.env[9];\n"
                  "# the inversion weight, kept apart from parameter 4 (the white-point scale)\n"
                  "PARAM inversion = program.env[10];\n");
}

// The spot-colour program is the largest: the loader reads 50000 bytes of
// a program at most, so its temporaries have short names, its lines no
// indent, and the spectral and spot maps are read through the texture
// filter (the renderer binds the maps linear) rather than texel by texel.
std::string spotProgram()
{
    Arb a;
    const char lanes[] = "xyzw";
    a.note("process inks: plane 0, unless the tile holds spots only");
    texel(a, "ink", "decal", 2);
    // Without a process plane the texel just read belongs to a spot group, and a planes.w of 0
    // removes it here.
    a.op("MUL ink, ink, planes.w");
    curves(a, "ink", 5, 0.5, "transfer.x");
    a.op("MUL ink, ink, cmykSelector");
    a.note("grid points: 16 with process inks, 1 for spots only");
    a.op("LRP " + a.t("N") + ".x, planes.w, cell.x, 1");
    grid(a, "ink", "N.x");
    a.note("the spot groups follow the process plane");
    a.op("MOV " + a.t("at") + ", decal");
    // With a process plane the first spot group lies one plane height down, without one at decal
    // itself; the second follows one height further.
    a.op("MAD at.y, planes.y, planes.w, decal.y");
    texel(a, "s0", "at", 2);
    a.op("ADD at.y, at.y, planes.y");
    texel(a, "s1", "at", 2);
    // Both groups share one table of two rows, whose middles are at 0.25 and 0.75.
    curves(a, "s0", 7, 0.25, "spotTransfer.x");
    curves(a, "s1", 7, 0.75, "spotTransfer.x");
    a.op("MUL s0, s0, spotSelector");
    a.op("MUL s1, s1, spotSelector2");
    a.op("DP4 " + a.t("spotInk") + ".x, s0, " + vec(1, 1, 1, 1));
    a.op("DP4 spotInk.y, s1, " + vec(1, 1, 1, 1));
    a.op("ADD spotInk.x, spotInk.x, spotInk.y");

    a.note("without spot ink: the colorimetric map");
    separated(a, "mapXYZ", "N.x", "0", 0);

    a.note("with spot ink: the spectrum of the process inks, band group by band group");
    // The same position as in separated(), but with the fractions added, so that the linear filter
    // blends w and y in a single read; only z and x are blended by hand below.
    a.op("MAD " + a.t("B") + ".x, gi.z, N.x, gi.w");
    a.op("ADD B.x, B.x, gf.w");
    a.op("MAD B.y, gi.x, N.x, gi.y");
    a.op("ADD B.y, B.y, gf.y");
    a.op("ADD B, B, " + vec(0.5, 0.5, 0, 0));
    // Eight registers of four lanes hold 32 bands. Group b starts skip.y x b columns on. The reads
    // go round a square (base, N columns on, N rows down as well, back to the first column), so
    // each is a single step from the last.
    for (int b = 0; b < 8; ++b) {
        const std::string R = a.t("R" + std::to_string(b));
        a.op("MOV " + a.t("c") + ", B");
        a.op("MAD c.x, skip.y, " + num(b) + ", c.x");
        texel(a, "A", "c", 3);
        a.op("ADD c.x, c.x, N.x");
        texel(a, "E", "c", 3);
        a.op("ADD c.y, c.y, N.x");
        texel(a, "D", "c", 3);
        a.op("SUB c.x, c.x, N.x");
        texel(a, "C", "c", 3);
        a.op("LRP A, gf.z, E, A");
        a.op("LRP C, gf.z, D, C");
        a.op("LRP_SAT " + R + ", gf.x, C, A");
    }
    a.op("MOV_SAT " + a.t("k") + ".x, ink.w");
    a.op("MUL k.x, k.x, 31");
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 4; ++k) {
            const std::string tint = "s" + std::to_string(g) + "." + lanes[k];
            // The eight spot lanes use slots 3 to 10.
            const int slot = 4 * g + k + 3;
            a.note("spot lane " + std::to_string(4 * g + k) + ", slot " + std::to_string(slot));
            // Factors at column 32 + 31 t of rows 35 s..35 s + 2; the
            // ceiling at column 31 K of row 35 s + 3 + 31 t.
            a.op("MAD " + a.t("f") + ", " + tint + ", " + vec(31, 0, 0, 31) + ", " +
                 vec(32.5, 35 * slot + 0.5, 0, 35 * slot + 3.5));
            // f packs two coordinates, xy for the factors and zw for the ceiling. Slot 3 at tint
            // 0.5 gives f.x 32.5 + 15.5 = 48, f.y 105.5 and f.w 108.5 + 15.5 = 124. A slot takes
            // 35 rows, three of factors and 32 of ceiling, so tint 1 ends at 139.5, in the last
            // row before slot 4.
            a.op("ADD f.z, k.x, 0.5");
            for (int b = 0; b < 8; ++b) {
                const std::string R = "R" + std::to_string(b);
                // Each band group has 64 columns, the first 32 for the ceiling and the rest for
                // the factors; one addition moves both coordinates.
                a.op("ADD " + a.t("c") + ", f, " + vec(64 * b, 0, 64 * b, 0));
                texel(a, "p", "c", 1);
                a.op("ADD c.y, c.y, 1");
                texel(a, "g", "c", 1);
                a.op("ADD c.y, c.y, 1");
                texel(a, "o", "c", 1);
                // Only after the three factor reads, as it replaces their coordinate with the
                // ceiling's.
                a.op("MOV c.xy, c.zwzw");
                texel(a, "e", "c", 1);
                a.note("a R^p + o, with 0^0 = 1");
                // POW works on scalars, so the four bands are raised one at a time.
                for (int l = 0; l < 4; ++l)
                    a.op("POW " + a.t("w") + "." + lanes[l] + ", " + R + "." + lanes[l] + ", p." + lanes[l]);
                // z is 1 where the exponent is 0 or less. Where R is not above 0 the CMP takes z
                // instead of the power, so a zero band gives 1 for exponent 0 and 0 for a positive
                // one.
                a.op("SGE " + a.t("z") + ", " + vec(0, 0, 0, 0) + ", p");
                a.op("CMP w, -" + R + ", w, z");
                // With R 0.8, p 1, g 0.5 and o 0.05 the result is 0.45, and a ceiling of 0.4
                // brings it down to 0.4. The MIN with R lets a spot ink darken a band but not
                // brighten it.
                a.op("MAD w, g, w, o");
                a.op("MAX w, w, " + vec(0, 0, 0, 0));
                a.op("MIN w, w, e");
                a.op("MIN w, w, " + R);
                a.op("MAX w, w, " + vec(0, 0, 0, 0));
                // A lane without ink leaves the spectrum alone. Otherwise its result is the R the
                // next lane starts from, so the order of the lanes affects the colour.
                a.op("CMP " + R + ", -" + tint + ", w, " + R);
            }
        }
    a.note("the spectrum weighted to XYZ");
    a.op("MOV " + a.t("specXYZ") + ", " + vec(0, 0, 0, 0));
    for (int b = 0; b < 8; ++b)
        for (int l = 0; l < 4; ++l) {
            // Band 4 b + l has its weight in that column: b 2 and l 3 make band 11, read at 11.5.
            a.op("MOV " + a.t("c") + ", " + vec(4 * b + l + 0.5, 0.5, 0, 0));
            texel(a, "weight", "c", 4);
            a.op("MAD specXYZ, R" + std::to_string(b) + "." + lanes[l] + ", weight, specXYZ");
        }
    a.op("MUL specXYZ, specXYZ, normalizer");
    a.note("a perfect reflector to Y 100 (its weighted sum is 98.2)");
    const double w = 1.0183299;
    a.op("MUL specXYZ, specXYZ, " + vec(w, w, w, w));
    // CMP takes the spectrum where the negated total is below 0, that is, where there is any spot
    // ink, and the map elsewhere.
    a.op("CMP " + a.t("xyz") + ", -spotInk.x, specXYZ, mapXYZ");
    display(a, "xyz", "row0", "row1", "row2", "white", "checks.w");
    // Adding lane by lane only packs the inks into one register; inkWarning() sums the lanes, so
    // the total covers all twelve.
    a.op("ADD " + a.t("inks") + ", ink, s0");
    a.op("ADD inks, inks, s1");
    inkWarning(a, "inks", "checks.x", "checks.z");
    a.op("MOV result.color, shown");
    return a.text(std::string(kCommonHeader) +
                      "PARAM cell = program.env[2];\nPARAM normalizer = program.env[3];\nPARAM white = program.env[4];\n"
                      "PARAM row0 = program.env[36];\nPARAM row1 = program.env[37];\nPARAM row2 = program.env[38];\n"
                      "PARAM spotSelector = program.env[39];\n"
                      "PARAM planes = program.env[40]; # (0, plane height, channels, process plane present)\n"
                      "PARAM checks = program.env[41]; # (ink limit, Lab, ink check, gamut check)\n"
                      "PARAM cmykSelector = program.env[43];\nPARAM spotSelector2 = program.env[44];\n"
                      "PARAM skip = program.env[45]; # (.., width of one spectral plane, ..)\n"
                      "PARAM transfer = program.env[47];\nPARAM spotTransfer = program.env[48];\n",
                  true);
}

std::string compareProgram()
{
    Arb a;
    texel(a, "first", "decal", 2);
    texel(a, "second", "decal", 1);
    a.note("the same colour: no channel more than 1.5 / 255 apart");
    a.op("SUB " + a.t("d") + ", first, second");
    a.op("ABS d, d");
    // One step of 255 apart still counts as the same colour, two steps do not.
    a.op("SLT d, " + vec(1.5 / 255, 1.5 / 255, 1.5 / 255, 0) + ", d");
    a.op("DP3 d.x, d, " + vec(1, 1, 1, 0));
    a.op("MIN " + a.t("differ") + ".x, d.x, 1");
    a.note("mode 2 marks differences, 3 agreements, others show the first tile");
    // ARB fragment programs have no equality test, so mode = 2 is written as mode >= 2 times 2 >=
    // mode, and 3 likewise.
    a.op("SGE " + a.t("m") + ".x, mode.x, 2");
    a.op("SGE m.y, 2, mode.x");
    a.op("MUL m.x, m.x, m.y");
    a.op("SGE m.z, mode.x, 3");
    a.op("SGE m.w, 3, mode.x");
    a.op("MUL m.z, m.z, m.w");
    a.op("SUB " + a.t("agree") + ".x, 1, differ.x");
    a.op("MUL " + a.t("mark") + ".x, m.x, differ.x");
    a.op("MAD mark.x, m.z, agree.x, mark.x");
    // m.x and m.z are never both 1, so mark is 0 or 1 up to here; colour.w then sets how strongly
    // the mark covers the tile.
    a.op("MUL mark.x, mark.x, colour.w");
    a.op("LRP first.xyz, mark.x, colour, first");
    a.op("MOV result.color, first");
    return a.text(std::string(kCommonHeader) + "PARAM mode = program.env[0];\nPARAM colour = program.env[1];\n");
}

// ---- ARB vertex programs ------------------------------------------------------

std::string vertexProgram(bool spot)
{
    std::ostringstream out;
    out << "!!ARBvp1.0\n"
           "# Generated: the fallback vertex stage of one image kind. Texel\n"
           "# coordinates of the tile (scale in parameter 3, offset in 4) go to\n"
           "# texture coordinate 0, its 0..1 coordinates to 1, the modulation\n"
           "# rectangle (parameter 2) to 2.\n"
           "PARAM mvp[4] = { state.matrix.mvp };\n"
           "PARAM decalScale = program.env[3];\n"
           "PARAM decalOffset = program.env[4];\n"
           "PARAM modRect = program.env[2];\n";
    if (spot) out << "PARAM unitScale = program.env[55];\nPARAM unitOffset = program.env[56];\n";
    out << "DP4 result.position.x, mvp[0], vertex.position;\n"
           "DP4 result.position.y, mvp[1], vertex.position;\n"
           "DP4 result.position.z, mvp[2], vertex.position;\n"
           "DP4 result.position.w, mvp[3], vertex.position;\n"
           "MAD result.texcoord[0], vertex.texcoord[0], decalScale, decalOffset;\n";
    // The spot kind scales and shifts its 0..1 coordinates; the others pass them on unchanged.
    if (spot)
        out << "MAD result.texcoord[1], vertex.texcoord[0], unitScale, unitOffset;\n";
    else
        out << "MOV result.texcoord[1], vertex.texcoord[0];\n";
    // The same value at each vertex, so it stays constant across the tile.
    out << "MOV result.texcoord[2], modRect;\n"
           "MOV result.color, vertex.color;\n"
           "END\n";
    return out.str();
}

// ---- the paper ---------------------------------------------------------------------

void writeWhiteSubstrate(const fs::path& file)
{
    // An existing file is kept without a look at its content, unlike the text files, which
    // writeAll compares.
    if (fs::exists(file)) return;
    orvane::Bitmap white(64, 64, 3, 8);
    white.fill(255);
    white.colorModel = orvane::kColorRGB;
    orvane::TIFFOutput output;
    output.path = file.string();
    if (!output.write(white, 1, 72.0f)) throw std::runtime_error("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: orvane-effect-programs <template folder> <output folder>\n";
        return 2;
    }
    // Failures to read, to write or to make the folder arrive here as exceptions and end in exit
    // code 1; files written before that stay in place.
    try {
        const fs::path templates = argv[1], out = argv[2];
        fs::create_directories(out);
        const std::string common = readAll(templates / "common.glsl");
        const std::string effectHeader = readAll(templates / "header_effect.glsl");
        const std::string fallbackHeader = readAll(templates / "header_fallback.glsl");
        const std::string vertex = readAll(templates / "effect_vertex.glsl");
        const char* kinds[] = {"cache", "rgb", "cmyk", "spotcolor", "onechannel", "compare"};
        for (const char* kind : kinds) {
            const std::string body = readAll(templates / (std::string(kind) + ".glsl"));
            const std::string name = kind;
            writeAll(out / (name + "2024_2.0.vp"), vertex);
            // Joined in this order because GLSL needs a name declared before its use: the header,
            // the shared part, then the kind's own body.
            writeAll(out / (name + "2024_fragment_2.0.glsl"), effectHeader + "\n" + common + "\n" + body);
            writeAll(out / (name + "_fragment.glsl"), fallbackHeader + "\n" + common + "\n" + body);
            // Only the fallback's vertex stage depends on the kind, and only spotcolor differs;
            // the GLSL effects share one vertex text.
            writeAll(out / (name + "_vertex.glsl"), vertexProgram(name == "spotcolor"));
        }
        writeAll(out / "cache.fp", cacheProgram());
        writeAll(out / "rgb.fp", colourProgram(false));
        writeAll(out / "cmyk.fp", colourProgram(true));
        writeAll(out / "onechannel.fp", oneChannelProgram());
        writeAll(out / "spotcolor.fp", spotProgram());
        writeAll(out / "compare.fp", compareProgram());
        writeWhiteSubstrate(out / "nosubstrate.tif");
    } catch (const std::exception& e) {
        std::cerr << "orvane-effect-programs: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
