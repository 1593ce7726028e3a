/*
 * Keeps the set of live texture ids and a queue of ids whose deletion must wait for a current GL
 * context. An id leaves the set before it is deleted or queued, so a second release does nothing.
 * One mutex guards both.
 */
#include "ui/renders/TextureRegistry.h"

#include "platform/GLContext.h"
#include "ui/detail/GL.h"

namespace orvane {

TextureRegistry& textureRegistry()
{
    // Never destroyed: renders release their textures while statics go.
    static auto* registry = new TextureRegistry;
    return *registry;
}

unsigned TextureRegistry::create()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // The name is made before the lock is taken, so other threads do not wait for GL here.
    std::lock_guard lock(myMutex);
    myTextures.insert(texture);
    return texture;
}

void TextureRegistry::release(unsigned texture)
{
    std::lock_guard lock(myMutex);
    if (myTextures.erase(texture) == 0) return;
    if (platform::currentGLContext() == 0) {
        myReleased.push_back(texture);
        return;
    }
    const GLuint name = texture;
    glDeleteTextures(1, &name);
}

void TextureRegistry::forget(unsigned texture)
{
    std::lock_guard lock(myMutex);
    myTextures.erase(texture);
}

void TextureRegistry::deleteReleasedTextures()
{
    // Without a context the queue is left untouched for a later call.
    if (platform::currentGLContext() == 0) return;
    std::vector<unsigned> released;
    {
        std::lock_guard lock(myMutex);
        // Swapping empties the queue under the lock; the deletes then run without holding it.
        released.swap(myReleased);
    }
    for (unsigned texture : released) {
        const GLuint name = texture;
        glDeleteTextures(1, &name);
    }
}

bool TextureRegistry::contains(unsigned texture) const
{
    std::lock_guard lock(myMutex);
    return myTextures.count(texture) != 0;
}

std::size_t TextureRegistry::size() const
{
    std::lock_guard lock(myMutex);
    return myTextures.size();
}

std::size_t TextureRegistry::waiting() const
{
    std::lock_guard lock(myMutex);
    return myReleased.size();
}

} // namespace orvane
