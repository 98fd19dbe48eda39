// Window shapes drawn in a picture's coordinates follow the window's size.

#include "ToolboxTestSupport.h"
#include "platform/toolbox/Windows.h"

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

TEST_F(WindowShape, DisposedWindowHasNoShape) {
    DisposeWindow(window);
    Region shape;
    EXPECT_EQ(SetWindowShapeScaled(window, cross, picture), errInvalidWindowRef);
    EXPECT_EQ(GetWindowShape(window, &shape), errInvalidWindowRef);
}

} // namespace
} // namespace zr::tb
