#include "math/moAnimationCurve.h"

#include "core/moDebugLog.h"
#include "math/dxmath.h"

#include <algorithm>
#include <cstdio>

void moAnimationCurve::addKey(float time, float value) {
    auto key = std::make_unique<moCurveKey>();
    key->time = time;
    key->value = value;
    if (!keys_.empty() && time < keys_.back()->time)
        ordered_ = false;
    keys_.push_back(std::move(key));
}

namespace {
// Unwraps the pair (a, b) by 360 degrees, lowering one of them.
void unwrap(moCurveKey& a, moCurveKey& b) {
    if (a.value - b.value < -180.0f)
        b.value -= 360.0f;
    if (a.value - b.value > 180.0f)
        a.value -= 360.0f;
}
} // namespace

float moAnimationCurve::evaluate(float t, bool debug) {
    const std::size_t n = keys_.size();
    if (n == 0)
        return 0.0f;
    if (t < keys_[0]->time)
        return keys_[0]->value; // before the first key: hold it
    moCurveKey *p0, *p1, *p2, *p3;
    // i: the first key later than t (n when there is none).
    std::size_t i = 0;
    if (ordered_) {
        i = static_cast<std::size_t>(
            std::upper_bound(keys_.begin(), keys_.end(), t,
                             [](float time, const auto& key) { return time < key->time; }) -
            keys_.begin());
    } else {
        while (i < n && !(t < keys_[i]->time))
            ++i;
    }
    if (i < n) {
        const std::size_t j = i - 1;
        p1 = keys_[j].get();
        p2 = keys_[j + 1].get();
        p0 = j == 0 ? keys_[j].get() : keys_[j - 1].get();
        p3 = j + 2 >= n ? keys_[j + 1].get() : keys_[j + 2].get();
    } else {
        p0 = n == 1 ? keys_[0].get() : keys_[n - 2].get();
        p1 = p2 = p3 = keys_[n - 1].get();
    }
    const float s = p1->time != p2->time ? (t - p1->time) / (p2->time - p1->time) : 0.0f;
    if (angle_) {
        unwrap(*p0, *p1);
        unwrap(*p1, *p2);
        unwrap(*p2, *p3);
    }
    const dx::Vec2 v0{p0->time, p0->value}, v1{p1->time, p1->value}, v2{p2->time, p2->value},
        v3{p3->time, p3->value};
    dx::Vec2 out;
    dx::vec2CatmullRom(&out, &v0, &v1, &v2, &v3, s);
    if (debug) {
        char text[100];
        std::snprintf(text, sizeof text, "s= %f, out.y = %f", static_cast<double>(s),
                      static_cast<double>(out.y));
        debugLog(text);
    }
    return out.y;
}
