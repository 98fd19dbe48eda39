/*
 * Reference counting for the layer's objects. The free CF functions cast a CFTypeRef to the Object
 * base, and the object is deleted when its count drops to zero. Immortal objects ignore both
 * retain and release.
 */
#include "platform/cf/CFBase.h"

namespace zr::cf {

void Object::retain() const {
    if (!immortal_) {
        // Relaxed ordering is enough here because taking a reference orders nothing else.
        refs_.fetch_add(1, std::memory_order_relaxed);
    }
}

bool Object::release() const {
    if (immortal_) {
        return false;
    }
    // Acquire-release lets the deleting thread see the other holders' writes. An old value of 1
    // means this call dropped the count to zero.
    return refs_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

} // namespace zr::cf

namespace {

const zr::cf::Object* asObject(CFTypeRef object) {
    return static_cast<const zr::cf::Object*>(object);
}

} // namespace

CFTypeRef CFRetain(CFTypeRef object) {
    if (object) {
        asObject(object)->retain();
    }
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object && asObject(object)->release()) {
        delete asObject(object);
    }
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    return object ? asObject(object)->retainCount() : 0;
}
