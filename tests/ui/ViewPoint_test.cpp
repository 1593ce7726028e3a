// Points between image, projected and view coordinates.

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/layers/Matrix4.h"
#include "ui/layers/ViewPoint.h"

using namespace orvane;

namespace {

// Under this matrix image and projected coordinates coincide, so a test that uses it sees only the
// frame, zoom, origin and offset at work.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Geometry : testing::Test, test::MasterFixture {
    void set(float zoom, std::array<float, 2> origin, std::array<float, 2> offset, const float* matrix)
    {
        // The frame rectangle is ordered top, left, bottom, right: its corner lies at x = 100, y =
        // 50, which the expected view coordinates below rely on.
        master->setFrameGeometry({50, 100, 650, 900}, zoom, origin, offset, matrix, 1);
    }
};

} // namespace

TEST_F(Geometry, imageToViewAndBack)
{
    set(2, {10, 10}, {5, 0}, kIdentity);
    qvlViewPoint p(20, 30, true, true, master);
    p.toViewCoordinates();
    EXPECT_FALSE(p.isImage);
    // The origin comes off before the zoom and the offset is added after it: x = 100 + (20 - 10) *
    // 2 + 5 = 125, y = 50 + (30 - 10) * 2 + 0 = 90.
    EXPECT_FLOAT_EQ(p.x, 125);
    EXPECT_FLOAT_EQ(p.y, 90);
    p.toViewCoordinates();
    EXPECT_FLOAT_EQ(p.x, 125) << "a view point stays";
    p.toImageCoordinates();
    EXPECT_TRUE(p.isImage);
    EXPECT_FLOAT_EQ(p.x, 20);
    EXPECT_FLOAT_EQ(p.y, 30);
    EXPECT_FLOAT_EQ(p.projX, 20);
}

TEST_F(Geometry, theProjectedPairIsTheReference)
{
    // A view matrix that scales by 2 and moves by (3, 4): frames live in the
    // projected space, the image coordinates follow through the matrix.
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    set(1, {0, 0}, {0, 0}, matrix);
    // The fourth argument tells which pair the numbers are: true for image coordinates, false for
    // projected ones. From the image pair the matrix is inverted: (13 - 3) / 2 = 5, (24 - 4) / 2 =
    // 10.
    qvlViewPoint fromImage(13, 24, true, true, master);
    EXPECT_FLOAT_EQ(fromImage.projX, 5);
    EXPECT_FLOAT_EQ(fromImage.projY, 10);
    qvlViewPoint fromProjected(5, 10, true, false, master);
    EXPECT_FLOAT_EQ(fromProjected.x, 13);
    EXPECT_FLOAT_EQ(fromProjected.y, 24);
    fromProjected.x = 999; // stale image coordinates are derived again
    fromProjected.toViewCoordinates();
    // 100 + 13, from the image x rebuilt out of projected 5; a kept 999 would give 1099.
    EXPECT_FLOAT_EQ(fromProjected.x, 113);
    EXPECT_FLOAT_EQ(fromProjected.y, 74);

    // Entry 3 feeds x into w, so the point (2, 4) gets w = 0.5 * 2 + 1 = 2.
    const float perspective[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    set(1, {0, 0}, {0, 0}, perspective);
    qvlViewPoint divided(2, 4, true, false, master);
    EXPECT_FLOAT_EQ(divided.x, 1) << "divided by w = 2";
    EXPECT_FLOAT_EQ(divided.y, 2);
}

TEST_F(Geometry, normalisedCornersAndDegenerateGeometry)
{
    qvlViewPoint corner(100, 50, false, false, master);
    // The vertical axis flips: the top edge 50 becomes 1, the bottom edge 650 becomes -1.
    corner.toNormalized(50, 100, 650, 900);
    EXPECT_FLOAT_EQ(corner.normX, -1);
    EXPECT_FLOAT_EQ(corner.normY, 1);
    qvlViewPoint far(900, 650, false, false, master);
    far.toNormalized(50, 100, 650, 900);
    EXPECT_FLOAT_EQ(far.normX, 1);
    EXPECT_FLOAT_EQ(far.normY, -1);
    far.toNormalized(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(far.normX, 1) << "an empty rectangle leaves the point";

    set(0, {0, 0}, {0, 0}, kIdentity);
    qvlViewPoint zoomZero(7, 8, false, false, master);
    zoomZero.toImageCoordinates();
    EXPECT_FALSE(zoomZero.isImage) << "zoom 0 has no image point";
    EXPECT_FLOAT_EQ(zoomZero.x, 7);

    const float singular[16] = {};
    set(1, {0, 0}, {0, 0}, singular);
    qvlViewPoint flat(3, 4, true, true, master);
    EXPECT_FLOAT_EQ(flat.projX, 0) << "no inverse: the projected pair stays as it was";
    // The 42 is a marker: a failed inversion must not write to its output.
    float out[16] = {42};
    EXPECT_FALSE(invertMatrix4x4(singular, out));
    EXPECT_FLOAT_EQ(out[0], 42);

    qvlViewPoint orphan(1, 2, true, true, master);
    // The point must not keep the master alive itself; with both owners gone it has nothing to
    // convert by.
    master.reset();
    instance.reset(); // the instance held the master too
    orphan.toViewCoordinates();
    EXPECT_TRUE(orphan.isImage) << "an expired master converts nothing";
    EXPECT_FLOAT_EQ(orphan.x, 1);
}
