// QVLImage's renderers: the choice between the GPU and the hybrid renderer,
// and what it hands to a renderer that draws with OpenGL.

#include <GL/glew.h>

#include <cstdio>

#include "tiles/QVLImage.h"
#include "tiles/TileRenderer_GPU.h"
#include "tiles/TileRenderer_Hybrid.h"

namespace orvane {

TileRenderer* QVLImage::makeRenderer(std::uint32_t display, bool useGPU)
{
    const int samples = provider->getSamplesPerPixel();
    // The GPU effects take one to four channels and five to twelve CMYK-based ones.
    const bool hybrid = !useGPU || samples > 12 || (samples >= 5 && !provider->isCMYK());
    if (cpuRenderingForced() || hybrid) {
        // GLEW loads every entry point the driver has, multitexture's among
        // them; without a context there is nothing to draw with.
        if (!glGetString(GL_VERSION)) return nullptr;
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK || !GLEW_ARB_multitexture) return nullptr;
        auto* made = new TileRenderer_Hybrid(false);
        (void)made->setDisplay(display);
        return made;
    }
    std::fprintf(stderr, "not forcing CPU, displayID=%x\n", display);
    const bool wasForced = forceHybridRenderer();
    if (channelCount > 4) {
        setForceHybridRenderer(true);
        std::fputs("forcing Hybrid\n", stderr);
    }
    TileRenderer* made = createGLTileRenderer(display);
    setForceHybridRenderer(wasForced);
    if (made && !dynamic_cast<TileRenderer_GPU*>(made)) {
        delete made;
        made = nullptr;
    }
    return made;
}

bool QVLImage::drawTileByName(const std::string& name)
{
    return renderer && renderer->drawTile(name, false, 1000);
}

bool QVLImage::loadPaperTile(const std::string& name, const Bitmap& paper)
{
    auto* gpu = dynamic_cast<TileRenderer_GPU*>(renderer.get());
    return gpu && gpu->loadPaperTexture(name, paper);
}

} // namespace orvane
