/*
 * Stores the keys of one scalar channel and interpolates between them. An evaluation finds the
 * keys around t, picks one more on either side, unwraps them if they are angles and runs them
 * through the Catmull-Rom function. Unwrapping writes to the stored keys, so evaluating an angle
 * curve changes its state. Each change of the store's capacity is reported to the memory ledger,
 * and the destructor takes the final capacity off again.
 */
#include "math/moAnimationCurve.h"

#include "core/moDebugLog.h"
#include "core/moMemoryLedger.h"
#include "math/dxmath.h"

#include <algorithm>
#include <cstdio>

moAnimationCurve::~moAnimationCurve() {
    moMemoryLedger::remove(moMemoryLedger::animationKeys,
                           static_cast<long long>(keys_.capacity() * sizeof(moCurveKey)));
}

void moAnimationCurve::recordRoom(std::size_t before) const {
    if (keys_.capacity() != before)
        moMemoryLedger::add(
            moMemoryLedger::animationKeys,
            (static_cast<long long>(keys_.capacity()) - static_cast<long long>(before)) *
                static_cast<long long>(sizeof(moCurveKey)));
}

void moAnimationCurve::reserveKeys(std::size_t n) {
    const std::size_t before = keys_.capacity();
    keys_.reserve(n);
    recordRoom(before);
}

void moAnimationCurve::addKey(float time, float value) {
    const std::size_t before = keys_.capacity();
    // One key earlier than its predecessor switches the curve to the linear walk for good; equal
    // times still count as ordered.
    if (!keys_.empty() && time < keys_.back().time)
        ordered_ = false;
    moCurveKey& key = keys_.emplace_back();
    key.time = time;
    key.value = value;
    recordRoom(before);
}

namespace {
// Unwraps the pair (a, b) by 360 degrees, lowering one of them.
void unwrap(moCurveKey& a, moCurveKey& b) {
    // Corrects by one turn at most: 350 and 10 differ by 340, so a becomes -10 and the step is 20
    // degrees.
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
    if (t < keys_[0].time)
        return keys_[0].value; // before the first key: hold it
    moCurveKey *p0, *p1, *p2, *p3;
    // i: the first key later than t (n when there is none).
    std::size_t i = 0;
    if (ordered_) {
        i = static_cast<std::size_t>(
            std::upper_bound(keys_.begin(), keys_.end(), t,
                             [](float time, const moCurveKey& key) { return time < key.time; }) -
            keys_.begin());
    } else {
        while (i < n && !(t < keys_[i].time))
            ++i;
    }
    if (i < n) {
        // i is at least 1 here, because the early return above left only times at or after key 0.
        const std::size_t j = i - 1;
        p1 = &keys_[j];
        p2 = &keys_[j + 1];
        // At either end of the curve the end key stands in for the missing neighbour.
        p0 = j == 0 ? &keys_[j] : &keys_[j - 1];
        p3 = j + 2 >= n ? &keys_[j + 1] : &keys_[j + 2];
    } else {
        p0 = n == 1 ? &keys_[0] : &keys_[n - 2];
        // Past the last key all three are that key, so s is 0 and its value is held.
        p1 = p2 = p3 = &keys_[n - 1];
    }
    // For keys at times 0 and 10, t = 2.5 gives s = 0.25.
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
