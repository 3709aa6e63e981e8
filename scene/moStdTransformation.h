#pragma once

#include "scene/moATransformation.h"

// A transformation whose local matrix is set from outside.
class moStdTransformation : public moATransformation {
    MO_REGISTERED_CLASS(moStdTransformation, moATransformation)

public:
    moStdTransformation() = default;
    ~moStdTransformation() override = default;

    // Copies m into the local matrix; the world matrix follows at the next update.
    virtual void setLocalMatrix(const moMatrix& m);
};
