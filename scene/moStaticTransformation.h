#pragma once

#include "scene/moStdTransformation.h"

// A transformation whose local matrix can be set once.
class moStaticTransformation : public moStdTransformation {
    MO_REGISTERED_CLASS(moStaticTransformation, moStdTransformation)

public:
    moStaticTransformation() = default;
    ~moStaticTransformation() override = default;

    // The first call sets the local matrix; later calls are ignored.
    void setLocalMatrix(const moMatrix& m) override;
    bool isLocked() const { return locked_; }

private:
    bool locked_ = false;
};
