/*
 * Does matrix and vector arithmetic on plain float structs, with points as rows on the left of the
 * matrix. The matrix builders overwrite the whole of out, most by starting from identity and
 * setting the few elements that differ. Functions that combine inputs finish reading them before
 * they write out. The functions with an out parameter answer that pointer, so calls can be nested,
 * but matrixInverse answers null when it has no result, so its answer must be checked first.
 */
#include "math/dxmath.h"

#include <cmath>

namespace dx {

Matrix* matrixIdentity(Matrix* out) {
    *out = Matrix{};
    out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1.0f;
    return out;
}

// Since p x (a x b) equals (p x a) x b, the product applies a first and b second.
Matrix* matrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
    // Each input element goes into four sums, so the result is collected here; writing straight
    // into out would spoil later sums when out is a or b.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                        a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return out;
}

Matrix* matrixInverse(Matrix* out, float* determinant, const Matrix* m) {
    // Cofactor expansion through the 2x2 minors of the upper and lower row pairs.
    const float* a = m->data();
    // s0 to s5 are the 2x2 minors of rows 0 and 1, c0 to c5 those of rows 2 and 3. Each is used in
    // the determinant and again in the cofactors. For a diagonal of 2, 4, 5, 1 only s0 = 8 and c5
    // = 5 are non-zero, so det is 40 and b[0] is 4 * 5 / 40 = 0.5.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Stored before the test below, so the caller gets the determinant even when the answer is
    // null.
    if (determinant != nullptr)
        *determinant = det;
    // Compares with exact zero, so a tiny determinant still goes on to the division. The finite
    // test turns away overflow and NaN.
    if (det == 0.0f || !std::isfinite(det))
        return nullptr;
    const float inv = 1.0f / det;
    Matrix r;
    float* b = &r.m[0][0];
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    *out = r;
    return out;
}

Matrix* matrixTranspose(Matrix* out, const Matrix* m) {
    // The local copy lets out be m itself: swapping in place element by element would read values
    // already replaced.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    }
    *out = r;
    return out;
}

// The offsets sit in row 3, which a point picks up through its w of 1; a vector with w 0 is not
// moved.
Matrix* matrixTranslation(Matrix* out, float x, float y, float z) {
    matrixIdentity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

Matrix* matrixScaling(Matrix* out, float sx, float sy, float sz) {
    matrixIdentity(out);
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    return out;
}

// The angle is in radians. A positive quarter turn takes +y to +z, as row 1 becomes (0, 0, 1).
Matrix* matrixRotationX(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    matrixIdentity(out);
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

// The sine signs are mirrored against the other two axes: a positive quarter turn takes +z to +x,
// and +x to -z.
Matrix* matrixRotationY(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    matrixIdentity(out);
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

// A positive quarter turn takes +x to +y.
Matrix* matrixRotationZ(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    matrixIdentity(out);
    out->m[0][0] = c;
    out->m[0][1] = s;
    out->m[1][0] = -s;
    out->m[1][1] = c;
    return out;
}

// Needs a non-zero aspect and zNear different from zFar, as both are divided by.
Matrix* matrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    *out = Matrix{};
    out->m[0][0] = yScale / aspect;
    out->m[1][1] = yScale;
    out->m[2][2] = zFar / (zFar - zNear);
    // Copies the view z into w, so that the later division by w gives perspective. With zNear 1
    // and zFar 5 the depth terms are 1.25 and -1.25: z = 1 gives 0 / 1 = 0 and z = 5 gives 5 / 5 =
    // 1.
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zNear * zFar / (zFar - zNear);
    return out;
}

// Builds the view axes from the viewing direction, then writes them as columns, which is the
// inverse of the camera's rotation. The last row moves eye to the origin. Needs eye and at to
// differ and up not to be parallel to the view, otherwise a cross product or direction of zero
// leaves zero axes and a singular matrix.
Matrix* matrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up) {
    Vec3 zAxis{at->x - eye->x, at->y - eye->y, at->z - eye->z};
    vec3Normalize(&zAxis, &zAxis);
    Vec3 xAxis;
    vec3Cross(&xAxis, up, &zAxis);
    vec3Normalize(&xAxis, &xAxis);
    Vec3 yAxis;
    // Needs no normalising, since zAxis and xAxis are already perpendicular unit vectors.
    vec3Cross(&yAxis, &zAxis, &xAxis);
    *out = Matrix{{{xAxis.x, yAxis.x, zAxis.x, 0.0f},
                   {xAxis.y, yAxis.y, zAxis.y, 0.0f},
                   {xAxis.z, yAxis.z, zAxis.z, 0.0f},
                   {-vec3Dot(&xAxis, eye), -vec3Dot(&yAxis, eye), -vec3Dot(&zAxis, eye), 1.0f}}};
    return out;
}

// Takes w as 1, so the translation row is added whole. Under a projection the resulting w is not 1
// and the caller must divide by it.
Vec4* vec3Transform(Vec4* out, const Vec3* v, const Matrix* m) {
    const Vec4 r{v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0],
                 v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1],
                 v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2],
                 v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + m->m[3][3]};
    *out = r;
    return out;
}

Vec4* vec4Transform(Vec4* out, const Vec4* v, const Matrix* m) {
    const Vec4 r{v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + v->w * m->m[3][0],
                 v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + v->w * m->m[3][1],
                 v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + v->w * m->m[3][2],
                 v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + v->w * m->m[3][3]};
    *out = r;
    return out;
}

float vec3Dot(const Vec3* a, const Vec3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// The order of operands sets the sign: x cross y gives +z, y cross x gives -z.
Vec3* vec3Cross(Vec3* out, const Vec3* a, const Vec3* b) {
    const Vec3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
    return out;
}

float vec3Length(const Vec3* v) {
    return std::sqrt(vec3Dot(v, v));
}

Vec3* vec3Normalize(Vec3* out, const Vec3* v) {
    const float length = vec3Length(v);
    // Avoids 0 / 0, which would put NaN into everything computed from the result.
    if (length == 0.0f) {
        *out = Vec3{0.0f, 0.0f, 0.0f};
        return out;
    }
    *out = Vec3{v->x / length, v->y / length, v->z / length};
    return out;
}

namespace {
float catmullRom(float p0, float p1, float p2, float p3, float s) {
    const float s2 = s * s, s3 = s2 * s;
    return 0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * s3);
}
} // namespace

Vec2* vec2CatmullRom(Vec2* out, const Vec2* v0, const Vec2* v1, const Vec2* v2, const Vec2* v3,
                     float s) {
    *out =
        Vec2{catmullRom(v0->x, v1->x, v2->x, v3->x, s), catmullRom(v0->y, v1->y, v2->y, v3->y, s)};
    return out;
}

Vec3* vec3CatmullRom(Vec3* out, const Vec3* v0, const Vec3* v1, const Vec3* v2, const Vec3* v3,
                     float s) {
    *out =
        Vec3{catmullRom(v0->x, v1->x, v2->x, v3->x, s), catmullRom(v0->y, v1->y, v2->y, v3->y, s),
             catmullRom(v0->z, v1->z, v2->z, v3->z, s)};
    return out;
}

} // namespace dx
