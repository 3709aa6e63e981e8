/*
 * Rebuilds the left-handed view matrix only while changed is set, then clears the flag.
 */
#include "scene/moLookAtTransformation.h"

bool moLookAtTransformation::updateLocal() {
    if (!changed)
        return false;
    const dx::Vec3 e = eye.value(), t = target.value(), up{0.0f, 1.0f, 0.0f};
    dx::matrixLookAtLH(&local_.matrix, &e, &t, &up);
    changed = false;
    return true;
}
