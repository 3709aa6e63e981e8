// Reference values are worked by hand from the documented D3DX formulas
// (row vectors, left-handed, depth 0..1), not taken from the code under test.
#include "math/dxmath.h"
#include "math/moMatrix.h"
#include "math/moVec3.h"
#include "math/moVec4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float pi = 3.14159265358979f;

// Builds a matrix from row lists. Elements that are not given stay zero, and there must be at most
// four rows of four values, since nothing checks the indices.
dx::Matrix rows(std::initializer_list<std::initializer_list<float>> values) {
    dx::Matrix m{};
    int r = 0;
    for (const auto& row : values) {
        int c = 0;
        for (float v : row)
            m.m[r][c++] = v;
        ++r;
    }
    return m;
}

// The tolerance is absolute and applies to each element, so large expected values are held to a
// relatively stricter standard than small ones.
void expectMatrixNear(const dx::Matrix& actual, const dx::Matrix& expected,
                      float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element " << r << "," << c;
    }
}

void expectVec3Near(const moVec3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Drops w without dividing by it, so the result is a position only for matrices that leave w at 1,
// such as the rotations and view matrices used here.
dx::Vec3 transformed(const dx::Matrix& m, dx::Vec3 p) {
    dx::Vec4 r;
    dx::vec3Transform(&r, &p, &m);
    return {r.x, r.y, r.z};
}

} // namespace

TEST(DxMath, MultiplyIsRowByColumn) {
    const dx::Matrix a = rows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    const dx::Matrix b = rows({{2, 0, 1, 0}, {0, 1, 0, 3}, {1, 0, 0, 1}, {0, 2, 1, 0}});
    dx::Matrix product;
    dx::matrixMultiply(&product, &a, &b);
    // The first element is row 0 of a times column 0 of b: 1·2 + 2·0 + 3·1 + 4·0 = 5. The swapped
    // product b·a would start with 1·2 + 9·1 = 11.
    expectMatrixNear(product,
                     rows({{5, 10, 5, 9}, {17, 22, 13, 25}, {29, 34, 21, 41}, {41, 46, 29, 57}}));
    dx::Matrix aliased = a;
    // The output is also the left operand here. Writing results straight into it would overwrite
    // elements that later sums still have to read.
    dx::matrixMultiply(&aliased, &aliased, &b);
    expectMatrixNear(aliased, product);
}

TEST(DxMath, InverseAndTranspose) {
    const dx::Matrix m = rows({{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {1, 2, 3, 1}});
    dx::Matrix inverse;
    float determinant = 0.0f;
    ASSERT_NE(dx::matrixInverse(&inverse, &determinant, &m), nullptr);
    // The upper part is diagonal, so the determinant is 2·4·8 = 64. The inverse's last row is the
    // translation negated and divided by the scales: -1/2, -2/4 and -3/8.
    EXPECT_FLOAT_EQ(determinant, 64.0f);
    expectMatrixNear(
        inverse,
        rows({{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {-0.5f, -0.5f, -0.375f, 1}}));

    // A general matrix times its inverse is the identity.
    const dx::Matrix g = rows({{3, 1, 0, 2}, {1, 4, 1, 0}, {0, 2, 5, 1}, {1, 0, 1, 6}});
    dx::Matrix gi, product, identity;
    // The determinant pointer is optional, and null is passed for it here.
    ASSERT_NE(dx::matrixInverse(&gi, nullptr, &g), nullptr);
    dx::matrixMultiply(&product, &g, &gi);
    expectMatrixNear(product, *dx::matrixIdentity(&identity));

    // A singular matrix gives null and leaves the output alone.
    const dx::Matrix singular = rows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    // Starting from m makes any partial write visible. The second row of the singular matrix is
    // twice the first, which is what makes its determinant zero.
    dx::Matrix untouched = m;
    EXPECT_EQ(dx::matrixInverse(&untouched, &determinant, &singular), nullptr);
    // The variable still held 64 from the first call, so this shows that the determinant is
    // written even when the inversion fails.
    EXPECT_EQ(determinant, 0.0f);
    expectMatrixNear(untouched, m);

    dx::Matrix t;
    dx::matrixTranspose(&t, &m);
    expectMatrixNear(t, rows({{2, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 8, 3}, {0, 0, 0, 1}}));
}

TEST(DxMath, RotationsAreLeftHanded) {
    struct Case {
        dx::Matrix* (*rotation)(dx::Matrix*, float);
        dx::Vec3 in, out;
    };
    // A quarter turn: y goes to z about X, x goes to -z about Y, x goes to y about Z.
    const Case cases[] = {
        {dx::matrixRotationX, {0, 1, 0}, {0, 0, 1}},  {dx::matrixRotationX, {0, 0, 1}, {0, -1, 0}},
        {dx::matrixRotationY, {1, 0, 0}, {0, 0, -1}}, {dx::matrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {dx::matrixRotationZ, {1, 0, 0}, {0, 1, 0}},  {dx::matrixRotationZ, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        dx::Matrix r;
        c.rotation(&r, pi / 2);
        const dx::Vec3 p = transformed(r, c.in);
        // The float nearest to a quarter turn has a cosine that is not exactly zero, so the
        // comparison needs a small tolerance.
        EXPECT_NEAR(p.x, c.out.x, 1e-6f);
        EXPECT_NEAR(p.y, c.out.y, 1e-6f);
        EXPECT_NEAR(p.z, c.out.z, 1e-6f);
    }
    dx::Matrix r;
    dx::matrixRotationZ(&r, 0.3f);
    EXPECT_FLOAT_EQ(r.m[0][0], std::cos(0.3f));
    EXPECT_FLOAT_EQ(r.m[0][1], std::sin(0.3f));
    // With row vectors, row 0 is the image of the x axis, (cos, sin), and row 1 the image of y,
    // (-sin, cos). Swapping the two signs would turn the other way.
    EXPECT_FLOAT_EQ(r.m[1][0], -std::sin(0.3f));
}

TEST(DxMath, PerspectiveFovLHMapsNearToZeroAndFarToOne) {
    dx::Matrix p;
    dx::matrixPerspectiveFovLH(&p, pi / 3, 4.0f / 3.0f, 0.1f, 500.0f);
    // The vertical scale is the cotangent of half the field of view. The horizontal one is divided
    // by the aspect ratio, and 1 / (4/3) gives the factor 0.75.
    const float yScale = 1.7320508f; // cot(30 degrees)
    expectMatrixNear(p, rows({{yScale * 0.75f, 0, 0, 0},
                              {0, yScale, 0, 0},
                              {0, 0, 500.0f / 499.9f, 1},
                              {0, 0, -0.1f * 500.0f / 499.9f, 0}}));
    for (const auto& [z, depth] : {std::pair{0.1f, 0.0f}, std::pair{500.0f, 1.0f}}) {
        const dx::Vec3 point{0, 0, z};
        dx::Vec4 clip;
        dx::vec3Transform(&clip, &point, &p);
        // At z = 0.1 the two depth terms cancel and give 0. At z = 500 clip z is 500·(500 -
        // 0.1)/499.9 = 500, and dividing by w = 500 gives 1.
        EXPECT_NEAR(clip.z / clip.w, depth, 1e-5f);
        EXPECT_FLOAT_EQ(clip.w, z);
    }
}

TEST(DxMath, LookAtLHPutsTheEyeAtTheOriginLookingDownZ) {
    const dx::Vec3 up{0, 1, 0};
    {
        const dx::Vec3 eye{0, 0, -5}, at{0, 0, 0};
        dx::Matrix v;
        dx::matrixLookAtLH(&v, &eye, &at, &up);
        // The view translation is the negated dot product of each axis with the eye, so an eye at
        // z = -5 puts the world origin at depth +5.
        expectMatrixNear(v, rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}));
    }
    {
        const dx::Vec3 eye{5, 0, 0}, at{0, 0, 0};
        dx::Matrix v;
        dx::matrixLookAtLH(&v, &eye, &at, &up);
        // The view axes stand in the columns. Looking along -x makes forward (-1, 0, 0), and up
        // cross forward gives right as (0, 0, 1).
        expectMatrixNear(v, rows({{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 5, 1}}));
        // World +z lies to the right of an eye on +x that looks at the origin.
        const dx::Vec3 seen = transformed(v, {0, 0, 1});
        EXPECT_NEAR(seen.x, 1.0f, 1e-6f);
        EXPECT_NEAR(seen.z, 5.0f, 1e-6f);
    }
}

TEST(DxMath, TransformsAreUndividedRowVectorProducts) {
    const dx::Matrix m = rows({{1, 0, 0, 1}, {0, 2, 0, 0}, {0, 0, 3, 0}, {10, 20, 30, 2}});
    const dx::Vec3 p{1, 2, 3};
    dx::Vec4 r;
    dx::vec3Transform(&r, &p, &m);
    // A point counts as having w = 1, so the last row is added: x = 1 + 10, y = 4 + 20, z = 9 + 30
    // and w = 1 + 2. The result is not divided by that w of 3.
    EXPECT_FLOAT_EQ(r.x, 11);
    EXPECT_FLOAT_EQ(r.y, 24);
    EXPECT_FLOAT_EQ(r.z, 39);
    EXPECT_FLOAT_EQ(r.w, 3);
    const dx::Vec4 v{1, 2, 3, 0};
    dx::vec4Transform(&r, &v, &m);
    // With w = 0 the last row drops out, and the resulting w of 1 comes only from x through the
    // first row.
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.y, 4);
    EXPECT_FLOAT_EQ(r.z, 9);
    EXPECT_FLOAT_EQ(r.w, 1);
}

TEST(DxMath, CatmullRomPassesThroughTheInnerPoints) {
    const dx::Vec2 a{0, 0}, b{1, 0}, c{2, 1}, d{3, 0};
    dx::Vec2 out;
    // Parameter 0 must give b and parameter 1 must give c; the outer points a and d only shape the
    // curve between them.
    dx::vec2CatmullRom(&out, &a, &b, &c, &d, 0.0f);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 0);
    dx::vec2CatmullRom(&out, &a, &b, &c, &d, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 2);
    EXPECT_FLOAT_EQ(out.y, 1);
    // x is linear in the keys and stays linear; y = 0.5·(1·0.5 + 4·0.25 − 3·0.125).
    dx::vec2CatmullRom(&out, &a, &b, &c, &d, 0.5f);
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.y, 0.5625f);

    const dx::Vec3 p0{0, 0, 5}, p1{0, 0, 5}, p2{1, 1, 5}, p3{0, 2, 5};
    dx::Vec3 q;
    dx::vec3CatmullRom(&q, &p0, &p1, &p2, &p3, 0.5f);
    // The x keys 0, 0, 1, 0 are the y keys of the 2D case, so the result is again 0.5625. All z
    // keys are 5, and a constant must stay constant.
    EXPECT_FLOAT_EQ(q.x, 0.5625f);
    // y: 0.5·(1·0.5 + (4 − 2)·0.25 + (−3 + 2)·0.125) = 0.4375
    EXPECT_FLOAT_EQ(q.y, 0.4375f);
    EXPECT_FLOAT_EQ(q.z, 5.0f);
}

TEST(Vec3, ArithmeticAndNormalize) {
    moVec3 v(3, 4, 0);
    EXPECT_FLOAT_EQ(v.length(), 5);
    v.normalize();
    expectVec3Near(v, 0.6f, 0.8f, 0.0f, 1e-7f);
    moVec3 zero(0, 0, 0);
    // A zero vector has no direction. It must stay zero instead of being divided by its length,
    // which would give NaN.
    zero.normalize();
    expectVec3Near(zero, 0, 0, 0, 0);

    const moVec3 a(1, 2, 3), b(4, 5, 6);
    expectVec3Near(a + b, 5, 7, 9, 0);
    expectVec3Near(a - b, -3, -3, -3, 0);
    expectVec3Near(a * 2, 2, 4, 6, 0);
    expectVec3Near(b / 2, 2, 2.5f, 3, 0);
    expectVec3Near(b.divideComponents(a), 4, 2.5f, 2, 0);
    EXPECT_FLOAT_EQ(a.dot(b), 32);
    expectVec3Near(moVec3(1, 0, 0).cross(moVec3(0, 1, 0)), 0, 0, 1, 0);
    // Worked by component: 2·6 - 3·5 = -3, 3·4 - 1·6 = 6 and 1·5 - 2·4 = -3.
    expectVec3Near(a.cross(b), -3, 6, -3, 0);

    moVec3 c;
    expectVec3Near(c, 0, 0, 0, 0);
    c.set(1, 1, 1);
    c.add(1, -2, 0.5f);
    expectVec3Near(c, 2, -1, 1.5f, 0);
    EXPECT_EQ(c.getType()->getName(), "moVec3");
}

TEST(Vec4, Normalize) {
    moVec4 zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.w, 0);
    moVec4 v(1, 1, 1, 1);
    v.normalize();
    // The length covers all four components: the square root of 4 is 2, so each becomes 0.5.
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.w, 0.5f);
    EXPECT_EQ(v.getType()->getName(), "moVec4");
}

TEST(Matrix, ModifiersPostMultiply) {
    // Rotating first and translating after always ends at the translation.
    for (float angle : {0.0f, 0.7f, pi / 2, 2.0f}) {
        moMatrix m;
        m.setIdentity();
        m.rotateX(angle);
        m.translate(1, 0, 0);
        moVec3 origin;
        m.transformPoint(origin, moVec3(0, 0, 0));
        expectVec3Near(origin, 1, 0, 0);
    }
    // Scale, then rotate, then translate: (1,0,0) -> (2,0,0) -> (0,2,0) -> (0,2,5).
    moMatrix m;
    m.setIdentity();
    m.scaleX(2);
    m.scaleY(3);
    m.scaleZ(4);
    m.rotateZ(pi / 2);
    m.translate(moVec3(0, 0, 5));
    moVec3 p;
    m.transformPoint(p, moVec3(1, 0, 0));
    // This result depends on the order. Applying the calls in reverse would move the point to (1,
    // 0, 5), turn it to (0, 1, 5) and scale it to (0, 3, 20).
    expectVec3Near(p, 0, 2, 5);
    m.transformPoint(p, moVec3(0, 1, 0));
    // The y axis is scaled to 3 and then turned onto -x. Along z, the next check gives 4 + 5 = 9,
    // because the translation comes after the scale and is not multiplied by it.
    expectVec3Near(p, -3, 0, 5);
    m.transformPoint(p, moVec3(0, 0, 1));
    expectVec3Near(p, 0, 0, 9);
    m.rotateY(0); // the identity rotation changes nothing
    m.transformPoint(p, moVec3(0, 0, 1));
    expectVec3Near(p, 0, 0, 9);
}

TEST(Matrix, TransformsPointsVectorsAndDirections) {
    moMatrix projection;
    dx::matrixPerspectiveFovLH(&projection.matrix, pi / 2, 1.0f, 1.0f, 11.0f);
    moVec3 p;
    projection.transformPoint(p, moVec3(2, 4, 6));
    // Undivided: x·cot(45°), y·cot(45°), z·11/10 − 11/10.
    expectVec3Near(p, 2, 4, 6 * 1.1f - 1.1f);

    moMatrix translation;
    translation.setIdentity();
    translation.translate(7, -8, 9);
    moVec3 d;
    translation.transformDirection(d, moVec3(0.25f, 0.5f, -1));
    // A direction has no place, so the translation must leave it exactly as it was.
    expectVec3Near(d, 0.25f, 0.5f, -1);

    moMatrix m;
    m.matrix = rows({{1, 0, 0, 1}, {0, 2, 0, 0}, {0, 0, 3, 0}, {10, 20, 30, 2}});
    moVec4 out;
    m.transformVec4(out, moVec4(1, 2, 3, 1));
    EXPECT_FLOAT_EQ(out.x, 11);
    EXPECT_FLOAT_EQ(out.y, 24);
    EXPECT_FLOAT_EQ(out.z, 39);
    EXPECT_FLOAT_EQ(out.w, 3);
    // Only the upper 3x3 part applies. Adding the last row would give 11, 22, 33 instead of 1, 2,
    // 3.
    m.transformDirection(d, moVec3(1, 1, 1));
    expectVec3Near(d, 1, 2, 3);

    EXPECT_EQ(m.getType()->getName(), "moMatrix");
    moMatrix fresh;
    // A new matrix does not start as the identity, so code that composes transforms must call
    // setIdentity first, as the tests above do.
    EXPECT_EQ(fresh.matrix.m[0][0], 0.0f);
}
