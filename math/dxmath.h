#pragma once

// Value types and functions with the semantics of the D3DX 9 math library:
// row vectors (p' = p x M), translation in the fourth row, left-handed views
// and projections with depth 0..1. Matrices are 16 floats, row-major, which is
// also the layout uploaded to shaders.
namespace dx {

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

struct Vec4 {
    float x, y, z, w;
};

struct Matrix {
    float m[4][4];

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    const float* data() const { return &m[0][0]; }
};

Matrix* matrixIdentity(Matrix* out);
// out = a x b; out may alias a or b.
Matrix* matrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);
// Answers null and leaves out unchanged when m is singular. determinant may be null.
Matrix* matrixInverse(Matrix* out, float* determinant, const Matrix* m);
Matrix* matrixTranspose(Matrix* out, const Matrix* m);
Matrix* matrixTranslation(Matrix* out, float x, float y, float z);
Matrix* matrixScaling(Matrix* out, float sx, float sy, float sz);
Matrix* matrixRotationX(Matrix* out, float angle);
Matrix* matrixRotationY(Matrix* out, float angle);
Matrix* matrixRotationZ(Matrix* out, float angle);
Matrix* matrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zNear, float zFar);
Matrix* matrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up);

// (x, y, z, 1) x m, undivided.
Vec4* vec3Transform(Vec4* out, const Vec3* v, const Matrix* m);
Vec4* vec4Transform(Vec4* out, const Vec4* v, const Matrix* m);

float vec3Dot(const Vec3* a, const Vec3* b);
Vec3* vec3Cross(Vec3* out, const Vec3* a, const Vec3* b);
float vec3Length(const Vec3* v);
// The zero vector normalises to zero.
Vec3* vec3Normalize(Vec3* out, const Vec3* v);

// Catmull-Rom interpolation between v1 (s = 0) and v2 (s = 1).
Vec2* vec2CatmullRom(Vec2* out, const Vec2* v0, const Vec2* v1, const Vec2* v2, const Vec2* v3,
                     float s);
Vec3* vec3CatmullRom(Vec3* out, const Vec3* v0, const Vec3* v1, const Vec3* v2, const Vec3* v3,
                     float s);

} // namespace dx
