#pragma once

// Core types of our string, URL and bundle layer. Every object is immutable and reference
// counted: a Create or Copy function hands the caller one reference to release with CFRelease.

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

using CFIndex = intptr_t;
using CFTypeRef = const void*;
using CFAllocatorRef = const void*;
using CFOptionFlags = uint32_t;
using CFStringEncoding = uint32_t;
using UniChar = uint16_t;

// Pascal strings: a length byte followed by up to 255 bytes.
using Str255 = unsigned char[256];
using StringPtr = unsigned char*;
using ConstStr255Param = const unsigned char*;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    return CFRange{location, length};
}

enum CFComparisonResult : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1,
};

namespace zr::cf {

// Base of every object of the layer. New object kinds derive from it directly (single
// inheritance) so that a CFTypeRef always points at this base.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    void retain() const;
    // Returns true when this was the last reference.
    bool release() const;
    CFIndex retainCount() const { return refs_.load(std::memory_order_relaxed); }
    // Constant objects (string literals) are never freed.
    void makeImmortal() { immortal_ = true; }

private:
    mutable std::atomic<CFIndex> refs_{1};
    bool immortal_ = false;
};

} // namespace zr::cf

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);

namespace zr::cf {

// Owns one reference of an object of the layer: `Holder<CFStringRef>`, `Holder<CFURLRef>`.
// Releases it when it goes, so no path of a caller has to.
struct Releaser {
    void operator()(CFTypeRef object) const { CFRelease(object); }
};
template <class Ref> using Holder = std::unique_ptr<std::remove_pointer_t<Ref>, Releaser>;

} // namespace zr::cf
