// What the benches that draw share: a GL context of their own with an RGBA8
// framebuffer object bound, and (in one translation unit per program) a
// count of the allocations the program makes.
#pragma once

#include <GL/glew.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::bench {

/// A context on a hidden window with a width x height framebuffer object
/// bound; ends the program when there is no GL (not under xvfb-run).
/// `beforeFramebuffer` runs once the context is current, before the
/// framebuffer is made (a bench that counts framebuffers hooks in there).
struct OffscreenTarget {
    OffscreenTarget(int width, int height, void (*beforeFramebuffer)() = nullptr)
    {
        context = platform::OffscreenGLContext::create();
        if (!context || !context->makeCurrent()) {
            std::fprintf(stderr, "no GL context: run under xvfb-run\n");
            std::exit(1);
        }
        if (beforeFramebuffer) beforeFramebuffer();
        glGenFramebuffersEXT(1, &framebuffer);
        glGenRenderbuffersEXT(1, &colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    }
    std::unique_ptr<platform::OffscreenGLContext> context;
    GLuint framebuffer = 0, colour = 0;
};

/// A viewer instance with one view of width x height and its layer master,
/// made as the instance makes its masters (so frames of the view find it),
/// with the identity as its frame geometry.
struct BenchView {
    BenchView(int width, int height)
    {
        const qvlRect rect{0, 0, double(height), double(width)};
        instance->viewport.rect = instance->viewport.windowRect = rect;
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "bench", 0));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        master->setFrameGeometry(rect, 1, {0, 0}, {0, 0}, identity, 1);
    }
    std::shared_ptr<qvlViewerInstance> instance = makeSharedViewerInstance("bench");
    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::shared_ptr<qvlLayerMaster> master;
};

} // namespace orvane::bench

#ifdef ORVANE_BENCH_COUNT_ALLOCATIONS
/// Every allocation of the program through the global operator new.
inline std::atomic<long> theAllocations{0};

// Counting replacements of the global allocation functions. GCC, seeing
// malloc inside new and free inside delete, takes them for a mismatched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++theAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
