#pragma once

#include "core/moBase.h"

#include <vector>

// One key of a curve: time in animation frames and value. (Two further
// floats the key once carried were never read; without them the imported
// scene's two million keys take 16 MB instead of 32.)
struct moCurveKey {
    float time = 0.0f;
    float value = 0.0f;
};

// One animated scalar channel: Catmull-Rom through its keys taken as 2D
// points (time, value). Angle curves (degrees) unwrap neighbouring keys by
// 360 so that turns take the short way; the unwrapped values stay in the keys.
class moAnimationCurve : public moBase {
    MO_REGISTERED_CLASS(moAnimationCurve, moBase)

public:
    moAnimationCurve() = default;
    ~moAnimationCurve() override;
    moAnimationCurve(const moAnimationCurve&) = delete;
    moAnimationCurve& operator=(const moAnimationCurve&) = delete;

    // Appends a key (no sorting, no duplicate check).
    void addKey(float time, float value);
    void setAngle(bool angle) { angle_ = angle; }
    bool isAngle() const { return angle_; }
    // The value at time t (0 without keys); before the first key, the first
    // key's value. With debug the interpolation step goes to the debug log.
    float evaluate(float t, bool debug = false);

    std::size_t getKeyCount() const { return keys_.size(); }
    const moCurveKey& getKey(std::size_t i) const { return keys_[i]; }
    // Room for n keys in all, so that adding them does not grow the store
    // step by step.
    void reserveKeys(std::size_t n);

private:
    // Tells the memory ledger how the store's room changed since `before`.
    void recordRoom(std::size_t before) const;

    // Held in one block: a key alone on the heap took 40 bytes for 16, and
    // the imported scene has over a million of them.
    std::vector<moCurveKey> keys_;
    bool angle_ = false;
    // While the keys come in time order (as every imported curve does), the
    // key after t is found by bisection instead of a walk from the start.
    bool ordered_ = true;
};
