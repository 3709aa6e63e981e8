/*
 * Wraps the dx matrix functions as modifiers that build a one-step matrix and multiply it on the
 * right. For row vectors the steps therefore act in call order: from identity, translating x by 1
 * and then scaling x by 2 takes the origin to x = 2, the reverse order to 1. A zero matrix stays
 * zero under every modifier, so identity must be set first.
 */
#include "math/moMatrix.h"

#include "math/moVec3.h"
#include "math/moVec4.h"

void moMatrix::setIdentity() {
    dx::matrixIdentity(&matrix);
}

void moMatrix::postMultiply(const dx::Matrix& x) {
    const dx::Matrix copy = matrix;
    dx::matrixMultiply(&matrix, &copy, &x);
}

void moMatrix::translate(float x, float y, float z) {
    dx::Matrix t;
    postMultiply(*dx::matrixTranslation(&t, x, y, z));
}

void moMatrix::translate(moVec3 v) {
    translate(v.x, v.y, v.z);
}

void moMatrix::rotateX(float angle) {
    dx::Matrix r;
    postMultiply(*dx::matrixRotationX(&r, angle));
}

void moMatrix::rotateY(float angle) {
    dx::Matrix r;
    postMultiply(*dx::matrixRotationY(&r, angle));
}

void moMatrix::rotateZ(float angle) {
    dx::Matrix r;
    postMultiply(*dx::matrixRotationZ(&r, angle));
}

void moMatrix::scaleAxis(int axis, float s) {
    dx::Matrix x;
    dx::matrixIdentity(&x);
    x.m[axis][axis] = s;
    postMultiply(x);
}

void moMatrix::scaleX(float s) {
    scaleAxis(0, s);
}
void moMatrix::scaleY(float s) {
    scaleAxis(1, s);
}
void moMatrix::scaleZ(float s) {
    scaleAxis(2, s);
}

void moMatrix::transformPoint(moVec3& out, const moVec3& p) const {
    const dx::Vec3 in = p.value();
    dx::Vec4 r;
    dx::vec3Transform(&r, &in, &matrix);
    out.set(r.x, r.y, r.z);
}

void moMatrix::transformVec4(moVec4& out, const moVec4& v) const {
    const dx::Vec4 in = v.value();
    dx::Vec4 r;
    dx::vec4Transform(&r, &in, &matrix);
    out = moVec4(r);
}

void moMatrix::transformDirection(moVec3& out, const moVec3& d) const {
    // Subtracting the image of the origin cancels the translation, which both points pick up
    // alike.
    moVec3 moved, origin;
    transformPoint(moved, d);
    transformPoint(origin, moVec3(0.0f, 0.0f, 0.0f));
    out = moved - origin;
}
