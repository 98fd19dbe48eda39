// Window shapes drawn in a picture's coordinates follow the window's size.

#include "ToolboxTestSupport.h"
#include "platform/toolbox/Windows.h"

#include <cstdint>
#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

class WindowShape : public ToolboxTest {
protected:
    void SetUp() override {
        CreateNewWindow(kSimpleWindowClass, kWindowNoAttributes, MakeRect(50, 50, 100, 100),
                        &window);
    }
    Region Shape() const {
        Region shape;
        EXPECT_EQ(GetWindowShape(window, &shape), noErr);
        return shape;
    }
    WindowRef window;
    // A cross in a 10 x 10 picture.
    const Region cross = Region(MakeRect(4, 0, 2, 10)).Union(Region(MakeRect(0, 4, 10, 2)));
    const Rect picture = MakeRect(0, 0, 10, 10);
};

TEST_F(WindowShape, ScaledShapeFollowsTheContentSize) {
    EXPECT_EQ(SetWindowShapeScaled(window, cross, picture), noErr);
    const Region atStart = Region(MakeRect(40, 0, 20, 100)).Union(Region(MakeRect(0, 40, 100, 20)));
    EXPECT_EQ(Shape(), atStart);

    SizeWindow(window, 200, 50, false);
    const Region wideAndLow =
        Region(MakeRect(80, 0, 40, 50)).Union(Region(MakeRect(0, 20, 200, 10)));
    EXPECT_EQ(Shape(), wideAndLow);
    // Moving changes nothing: the shape is in content coordinates.
    MoveWindow(window, 300, 300, false);
    EXPECT_EQ(Shape(), wideAndLow);
}

TEST_F(WindowShape, PlainShapeStaysAsGivenAndReplacesAScaledOne) {
    SetWindowShapeScaled(window, cross, picture);
    EXPECT_EQ(SetWindowShape(window, cross), noErr);
    SizeWindow(window, 200, 200, false);
    EXPECT_EQ(Shape(), cross);
    // An empty frame also means content coordinates.
    SetWindowShapeScaled(window, cross, Rect{});
    EXPECT_EQ(Shape(), cross);
}

// The cross as a mask picture: the window makes its shape from the pixels at each size.
TEST_F(WindowShape, MaskShapeIsTheMappedCrossAtEverySize) {
    std::vector<uint64_t> rows(10);
    for (int y = 0; y < 10; ++y)
        rows[size_t(y)] = y == 4 || y == 5 ? 0x3FF : 0x30;
    const PixelMask mask(10, 10, rows);
    ASSERT_EQ(mask.ToRegion(picture), cross);
    EXPECT_EQ(SetWindowShapeScaled(window, mask), noErr);
    EXPECT_EQ(Shape(), cross.Map(picture, MakeRect(0, 0, 100, 100)));
    SizeWindow(window, 200, 50, false);
    EXPECT_EQ(Shape(), cross.Map(picture, MakeRect(0, 0, 200, 50)));
    // A region given afterwards replaces the mask.
    SetWindowShape(window, cross);
    EXPECT_EQ(Shape(), cross);
    SetWindowShapeScaled(window, mask);
    SetWindowShapeScaled(window, cross, MakeRect(0, 0, 20, 20));
    EXPECT_EQ(Shape(), cross.Map(MakeRect(0, 0, 20, 20), MakeRect(0, 0, 200, 50)));
    // A mask without pixels leaves the whole content.
    SetWindowShapeScaled(window, PixelMask());
    EXPECT_TRUE(Shape().IsEmpty());
}

TEST_F(WindowShape, DisposedWindowHasNoShape) {
    DisposeWindow(window);
    Region shape;
    EXPECT_EQ(SetWindowShapeScaled(window, cross, picture), errInvalidWindowRef);
    EXPECT_EQ(SetWindowShapeScaled(window, PixelMask()), errInvalidWindowRef);
    EXPECT_EQ(GetWindowShape(window, &shape), errInvalidWindowRef);
}

} // namespace
} // namespace zr::tb
