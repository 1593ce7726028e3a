#pragma once

// Process-wide tables that let every renderer of one proof share what is
// expensive to build: the profile maps (by profile key) and the display
// colour contexts (by display index). Only the thread that owns the image
// views calls them (the renderers' thread), so they take no lock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tiles/Bitmap.h"

namespace orvane {

class SpotColor;

/// Owned objects keyed by text, each with a reference count.
template <class T>
class SharedPool {
public:
    /// Present: one more reference and the object. Absent: null with
    /// noCreate, else a new empty object with count 1.
    T* peek(const std::string& key, bool noCreate)
    {
        auto it = myObjects.find(key);
        if (it != myObjects.end()) {
            ++myCounts[key];
            return it->second.get();
        }
        if (noCreate) return nullptr;
        T* made = new T;
        myObjects[key].reset(made);
        myCounts[key] = 1;
        return made;
    }
    /// The object or null; the count is left alone.
    T* find(const std::string& key) const
    {
        auto it = myObjects.find(key);
        return it == myObjects.end() ? nullptr : it->second.get();
    }
    /// Stores the object with count 1; false (and the object is given back
    /// through `object`) when the key is taken.
    bool insert(std::unique_ptr<T>& object, const std::string& key)
    {
        if (!object || myObjects.count(key)) return false;
        myObjects[key] = std::move(object);
        myCounts[key] = 1;
        return true;
    }
    /// One reference less; the last one deletes the object. False for an unknown key.
    bool release(const std::string& key)
    {
        auto it = myCounts.find(key);
        if (it == myCounts.end()) return false;
        if (--it->second <= 0) {
            myCounts.erase(it);
            myObjects.erase(key);
        }
        return true;
    }
    void clear()
    {
        myObjects.clear();
        myCounts.clear();
    }
    /// References held under the key (0 when absent).
    int count(const std::string& key) const
    {
        auto it = myCounts.find(key);
        return it == myCounts.end() ? 0 : it->second;
    }
    std::size_t size() const { return myObjects.size(); }

private:
    std::map<std::string, std::unique_ptr<T>> myObjects;
    std::map<std::string, int> myCounts;
};

using SharedBitmapPool = SharedPool<Bitmap>;

/// A source profile's device-to-XYZ map (and the gray "Single" maps).
SharedBitmapPool& XYZ_BitmapPool();
/// A source profile's device-to-spectrum map, in spectral planes.
SharedBitmapPool& CMYK2Spectral_BitmapPool();
/// Paper modulation maps.
SharedBitmapPool& ModulationMapPool();

/// The colour contexts of the displays, one per display index, shared by
/// every renderer bound to that display.
class SpotColorContexts {
public:
    /// Present: one more reference. Absent: null with noCreate, else a new
    /// context (its constructor may throw CannotInitializeCMMException).
    SpotColor* acquire(std::uint32_t display, bool noCreate);
    /// One reference less, found by identity; the last one releases and
    /// deletes the context. Unknown or null objects are ignored.
    void release(SpotColor* spotColor);
    int count(std::uint32_t display) const;

private:
    std::map<std::uint32_t, std::unique_ptr<SpotColor>> myContexts;
    std::map<std::uint32_t, int> myCounts;
};

SpotColorContexts& spotColorContexts();

} // namespace orvane
