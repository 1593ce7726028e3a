#include "tiles/TileRenderer_Hybrid.h"

#include <memory>

namespace orvane {

TileRenderer_Hybrid::TileRenderer_Hybrid(bool useGLSL) : TileRenderer_GPU(useGLSL), TileRenderer_CPU()
{
    // Tiles of five or more channels stay 8 bits a sample on the CPU side.
    multichannelInputBits = 8;
}

TileRenderer_Hybrid::~TileRenderer_Hybrid() = default;

bool TileRenderer_Hybrid::renderTile(const std::string& name, Bitmap** out, bool flag)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Bitmap* callers = out ? *out : nullptr;
    // A bitmap the call makes (or the file cache delivers without the
    // caller's) belongs to the call.
    std::unique_ptr<Bitmap> own;
    Bitmap* bitmap = nullptr;

    Bitmap* delivered = callers;
    if (!flag && loadTileChannels(name, callers ? out : &delivered)) {
        bitmap = callers ? *out : delivered;
        if (!callers) own.reset(delivered);
    } else {
        Bitmap* input = getInputTile(name);
        if (!input) return false;
        if (!callers) {
            const bool planar = input->channels != input->samplesPerPixel && input->channels > 0;
            const int planeHeight = planar ? input->height / ((input->channels + 3) / 4) : input->height;
            own = std::make_unique<Bitmap>(input->width, planeHeight, 4, 8);
        }
        bitmap = callers ? callers : own.get();
        Bitmap* address = bitmap;
        if (!TileRenderer_CPU::renderTile(name, &address, flag)) return false;
    }
    if (!bitmap) return false;
    // A tile that could not become a texture is reported, not drawn as nothing.
    const bool entered = setBitmapToDisplay(*bitmap, name);
    if (entered && overlayCallback) renderTileOffscreen(name, bitmap, flag);
    return entered;
}

} // namespace orvane
