#pragma once

#include "core/moBase.h"
#include "math/dxmath.h"

class moVec3;
class moVec4;

// The engine's 4x4 matrix (row vectors, translation in row 4). Every modifier
// post-multiplies: M becomes M x X. The constructor gives the zero matrix;
// owners that need identity set it explicitly.
class moMatrix : public moBase {
    MO_REGISTERED_CLASS(moMatrix, moBase)

public:
    moMatrix() = default;
    explicit moMatrix(const dx::Matrix& m) : matrix(m) {}
    moMatrix(const moMatrix&) = default;
    moMatrix& operator=(const moMatrix&) = default;
    ~moMatrix() override = default;

    void setIdentity();

    void translate(float x, float y, float z);
    void translate(moVec3 v);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void scaleX(float s);
    void scaleY(float s);
    void scaleZ(float s);

    // x, y, z of (p, 1) x M; w is dropped, nothing is divided by it.
    void transformPoint(moVec3& out, const moVec3& p) const;
    void transformVec4(moVec4& out, const moVec4& v) const;
    // The direction through the upper 3x3 part of M (no translation).
    void transformDirection(moVec3& out, const moVec3& d) const;

    dx::Matrix matrix{};

private:
    void postMultiply(const dx::Matrix& x);
    void scaleAxis(int axis, float s);
};
