#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace orvane {

/// The textures the toolkit's render caches make, for the one share group
/// all our contexts belong to (platform/GLContext.h). A texture is deleted
/// only through here, and every delete forgets it, so an id GL hands out
/// again is never deleted twice. A release on a thread without a current
/// context of the group waits for the group's next frame. Any thread.
class TextureRegistry {
public:
    /// 100000: the toolkit's "no texture" id.
    static constexpr unsigned kNoTexture = 100000;

    /// A new texture (glGenTextures) in the calling thread's current context.
    unsigned create();
    /// Deletes the texture when it is one of ours: now with a current
    /// context, else at the next deleteReleasedTextures.
    void release(unsigned texture);
    /// Forgets the texture without deleting it: its context has gone, and
    /// the name with it.
    void forget(unsigned texture);
    /// Deletes what waits; called where a frame starts (context current).
    void deleteReleasedTextures();

    bool contains(unsigned texture) const;
    std::size_t size() const;
    std::size_t waiting() const;

private:
    mutable std::mutex myMutex;
    std::set<unsigned> myTextures;
    std::vector<unsigned> myReleased;
};

TextureRegistry& textureRegistry();

} // namespace orvane
