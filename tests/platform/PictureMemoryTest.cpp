#include "platform/cf/heap/HeapSanitized.h"
#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"

#include "tests/support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr double kMiB = 1 << 20;

// Fifty pictures of 1030x1030 at 32 bits (each just over two huge pages), written whole as a
// decoder writes them, and fifty offscreen ports of that size, erased white, held at once: what
// the process has resident grows by at most 1.15 times their pixels' bytes, as none is rounded
// up to a huge page it never uses.
TEST(PictureMemoryTest, MediumPicturesAndPortsTakeLittleMoreThanTheirPixels) {
    if (zr::cf::kHeapSanitized)
        GTEST_SKIP() << "the address sanitizer's allocator adds its own bytes to every block";
    constexpr int kSide = 1030;
    constexpr std::size_t kEach = 50;
    const double pixels = 2.0 * kEach * kSide * kSide * 4;
    const double before = double(zr::test::ResidentAnonymousBytes());
    std::vector<zr::media::StillImage> pictures(kEach);
    for (zr::media::StillImage& picture : pictures) {
        picture.Allocate(kSide, kSide, 4);
        std::memset(picture.pixels.get(), 0x7F, picture.Size());
    }
    std::vector<zr::tb::GWorldPtr> ports(kEach);
    for (zr::tb::GWorldPtr& port : ports)
        ASSERT_EQ(zr::tb::NewGWorld(&port, 32, zr::tb::MakeRect(0, 0, kSide, kSide)),
                  zr::tb::noErr);
    const double taken = double(zr::test::ResidentAnonymousBytes()) - before;
    for (const zr::tb::GWorldPtr port : ports)
        zr::tb::DisposeGWorld(port);
    EXPECT_GT(taken, 0.9 * pixels) << "the pixels were not all made";
    EXPECT_LE(taken, 1.15 * pixels)
        << taken / kMiB << " MiB for " << pixels / kMiB << " MiB of pixels";
}

} // namespace
