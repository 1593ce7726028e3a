/*
 * Helpers shared by the tile tests: running and finding command-line programs, making test
 * pictures whose contents follow from a formula, and bringing pixels into one packed form. Both
 * libtiffPixels and bitmapBytes return rows top first without padding, so their results can be
 * compared directly with each other.
 */
#include "TileFixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// POSIX leaves it to the program to declare this variable; it hands the test's own environment to
// the spawned program.
extern char** environ;

namespace orvane::test {

// The list must hold at least the program's name, which posix_spawnp looks up on the PATH.
int runTool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // The spawn call wants non-const pointers; they point into the caller's strings, which outlive
    // the call. The null after them marks the end of the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are the program's standard output and error, silenced to keep the test
    // log readable.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A program ended by a signal has no exit code and therefore also answers -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "";
    std::size_t start = 0;
    while (start <= all.size()) {
        // A search without a hit returns npos, which min turns into the text's end. For
        // "/bin:/usr/bin" the ends are 4 and 13, so start moves to 5 and then 14, past the size of
        // 13, and the loop stops.
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::string candidate = all.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

Bitmap patternBitmap(int width, int height, int samples, int bits, int seed)
{
    Bitmap b(width, height, samples, bits);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.data + y * b.rowBytes;
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s) {
                // For x 1, y 2, sample 1 and seed 3 this is 7 + 26 + 61 + 87 + 2 = 183. The 8-bit
                // sample is 183, the 16-bit one 183 x 257 + 1 = 47032, and the float 183 / 255.
                // Larger sums wrap.
                const unsigned v = unsigned(x * 7 + y * 13 + s * 61 + seed * 29 + (x * y) % 11);
                if (bits == 8) {
                    row[std::size_t(x) * samples + s] = std::uint8_t(v);
                } else if (bits == 16) {
                    const std::uint16_t w = std::uint16_t(v * 257 + s);
                    std::memcpy(row + (std::size_t(x) * samples + s) * 2, &w, 2);
                } else {
                    const float f = float(v % 256) / 255.0f;
                    std::memcpy(row + (std::size_t(x) * samples + s) * 4, &f, 4);
                }
            }
    }
    return b;
}

// A file that cannot be opened gives an empty vector. Samples must take whole bytes, since sizes
// are counted in bytes.
std::vector<std::uint8_t> libtiffPixels(const std::filesystem::path& file, int directory)
{
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t) return {};
    TIFFSetDirectory(t, tdir_t(directory));
    std::uint32_t w = 0, h = 0;
    std::uint16_t spp = 1, bps = 1, planar = 1, photometric = 0, compression = 1;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    // Asks libtiff to convert JPEG YCbCr to RGB itself. This has to come before the tile and line
    // sizes are taken, because they depend on the mode.
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG)
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const std::size_t sb = bps / 8, bpp = sb * spp;
    std::vector<std::uint8_t> out(std::size_t(w) * h * bpp);
    if (TIFFIsTiled(t)) {
        std::uint32_t tw = 0, th = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
        std::vector<std::uint8_t> tile(TIFFTileSize(t));
        // Separate planes (planar 2) are read one after another and woven together; interleaved
        // data needs a single turn.
        for (std::uint16_t s = 0; s < (planar == 2 ? spp : 1); ++s)
            for (std::uint32_t ty = 0; ty < h; ty += th)
                for (std::uint32_t tx = 0; tx < w; tx += tw) {
                    TIFFReadTile(t, tile.data(), tx, ty, 0, s);
                    // Edge tiles are stored at full size, so copying stops at the image's border:
                    // with width 40 and tile width 32 the second tile gives columns 32 to 39 and
                    // its other 24 are ignored.
                    for (std::uint32_t y = ty; y < std::min(h, ty + th); ++y)
                        for (std::uint32_t x = tx; x < std::min(w, tx + tw); ++x) {
                            const std::size_t i = (std::size_t(y - ty) * tw + (x - tx));
                            if (planar == 2)
                                std::memcpy(&out[(std::size_t(y) * w + x) * bpp + s * sb], &tile[i * sb], sb);
                            else
                                std::memcpy(&out[(std::size_t(y) * w + x) * bpp], &tile[i * bpp], bpp);
                        }
                }
    } else {
        std::vector<std::uint8_t> line(TIFFScanlineSize(t));
        for (std::uint16_t s = 0; s < (planar == 2 ? spp : 1); ++s)
            for (std::uint32_t y = 0; y < h; ++y) {
                TIFFReadScanline(t, line.data(), y, s);
                for (std::uint32_t x = 0; x < w; ++x) {
                    if (planar == 2)
                        std::memcpy(&out[(std::size_t(y) * w + x) * bpp + s * sb], &line[x * sb], sb);
                    else
                        std::memcpy(&out[(std::size_t(y) * w + x) * bpp], &line[x * bpp], bpp);
                }
            }
    }
    TIFFClose(t);
    return out;
}

std::vector<std::uint8_t> bitmapBytes(const Bitmap& bitmap)
{
    std::vector<std::uint8_t> out;
    // A row in memory may be longer than its pixels, so only this many bytes are taken from each.
    const std::size_t row = std::size_t(bitmap.width) * bitmap.bytesPerPixel;
    for (int y = 0; y < bitmap.height; ++y)
        out.insert(out.end(), bitmap.data + y * bitmap.rowBytes, bitmap.data + y * bitmap.rowBytes + row);
    return out;
}

} // namespace orvane::test
