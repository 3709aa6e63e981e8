#include "math/moViewBox.h"

bool moMayBeInView(const moViewBox& box, const dx::Matrix& toClip) {
    // One bit per side of the view volume a corner lies beyond; the box is
    // out only when one side holds every corner.
    unsigned beyondAll = 0x3fu;
    for (int i = 0; i < 8; ++i) {
        const dx::Vec3 corner{(i & 1) != 0 ? box.max.x : box.min.x,
                              (i & 2) != 0 ? box.max.y : box.min.y,
                              (i & 4) != 0 ? box.max.z : box.min.z};
        dx::Vec4 c;
        dx::vec3Transform(&c, &corner, &toClip);
        unsigned beyond = 0;
        if (c.x < -c.w)
            beyond |= 0x01u;
        if (c.x > c.w)
            beyond |= 0x02u;
        if (c.y < -c.w)
            beyond |= 0x04u;
        if (c.y > c.w)
            beyond |= 0x08u;
        if (c.z < 0.0f)
            beyond |= 0x10u;
        if (c.z > c.w)
            beyond |= 0x20u;
        beyondAll &= beyond;
        if (beyondAll == 0)
            return true;
    }
    return false;
}
