/*
 * Forwards the first matrix to the base, then locks itself.
 */
#include "scene/moStaticTransformation.h"

void moStaticTransformation::setLocalMatrix(const moMatrix& m) {
    if (locked_)
        return;
    moStdTransformation::setLocalMatrix(m);
    locked_ = true;
}
