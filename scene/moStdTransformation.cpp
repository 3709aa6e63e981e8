/*
 * Copies the matrix and marks the local side as changed.
 */
#include "scene/moStdTransformation.h"

void moStdTransformation::setLocalMatrix(const moMatrix& m) {
    local_.matrix = m.matrix;
    markLocalChanged();
}
