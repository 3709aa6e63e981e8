/*
 * Drives a swarm of steered members one step at a time and compares forces, velocities and places
 * with values worked out from the steering rules. Members live in a box divided into cells, which
 * the neighbour search uses, and the first member added is the leader the others seek. A call to
 * execute computes each member's force, then its velocity, then its place, using the global
 * frameTime up to a limit. The random generator and frameTime are shared by the whole program, so
 * the tests set them before building a swarm and reset them afterwards.
 */
#include "behaviour/moSwarmManager.h"
#include "behaviour/moSwarmTransformation.h"
#include "core/moGlobals.h"
#include "core/moRandom.h"
#include "core/moResourceManagers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void expectNear(const moVec3& v, const moVec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// The vector must not have zero length, or the division yields NaN.
moVec3 unit(moVec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return moVec3(v.x / l, v.y / l, v.z / l);
}

// The force seek adds, worked from its definition: steer towards the target
// at the desired speed, at full force.
moVec3 seekForce(const moVec3& target, const moVec3& position, const moVec3& velocity,
                 float desiredSpeed = 40.0f, float maximumForce = 12.0f) {
    // From rest at the origin towards (10, 0, 0) this gives (1, 0, 0) · 40, then a force of (12,
    // 0, 0). The desired speed alters the direction only when the member is already moving.
    return unit(unit(target - position) * desiredSpeed - velocity) * maximumForce;
}

class SwarmTest : public testing::Test {
protected:
    void SetUp() override {
        // 0.02 lies below the step limit of 0.025, so the expected values can use it directly.
        setFixedRandomSeed(7);
        frameTime = 0.02f;
        swarm = std::make_unique<moSwarmManager>();
        // A box 40 wide with 10 cells per axis runs from -20 to 20 in cells 4 wide. It starts with
        // no members, so each test adds its own, leader first.
        swarm->init(moVec3(40, 40, 40), 10, 10, 10, 0);
    }
    void TearDown() override {
        // The swarm is destroyed before the manager of transformations is emptied, so no swarm
        // outlives that cleanup.
        swarm.reset();
        transformationManager.cleanUpMemory();
        clearFixedRandomSeed();
        frameTime = 0.0f;
    }
    moSwarmTransformation* add(const moVec3& position, const moVec3& velocityPerStep) {
        // The velocity is multiplied by ten on its way in, so tests that need the stored value
        // read it back with getVelocity.
        moSwarmTransformation* m = swarm->addMember(position, velocityPerStep * 10.0f);
        return m;
    }

    std::unique_ptr<moSwarmManager> swarm;
};

} // namespace

TEST_F(SwarmTest, PointsOutsideTheBoxFallIntoTheNearestBoundaryCell) {
    struct Case {
        moVec3 point;
        unsigned cell;
    };
    // The index is ix · 100 + iy · 10 + iz. For (20, -20, 3.9), ix is 40 / 4 = 10, clamped to 9,
    // iy is 0 and iz is 23.9 / 4 cut to 5, which gives 905.
    const Case cases[] = {
        {moVec3(0, 0, 0), 5 * 100 + 5 * 10 + 5},
        {moVec3(-19.9f, -19.9f, -19.9f), 0},
        {moVec3(-500, 0, 0), 0 * 100 + 5 * 10 + 5},
        {moVec3(500, 500, 500), 999}, // +extent/2 itself clamps into the last cell
        {moVec3(20, -20, 3.9f), 9 * 100 + 0 * 10 + 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(swarm->cellIndexOf(c.point), c.cell) << c.point.x << "," << c.point.y;
    const SwarmCell& corner = swarm->getCell(999);
    EXPECT_EQ(corner.ix, 9);
    EXPECT_EQ(corner.iz, 9);
}

TEST_F(SwarmTest, ALoneMemberSeeksTheLeaderAndTheOrigin) {
    moSwarmTransformation* leader = add(moVec3(10, 0, 0), moVec3(0, 0, 0));
    moSwarmTransformation* member = add(moVec3(0, 5, 0), moVec3(1, 0, 0)); // above minimum speed
    // Both are copied before the step, because execute changes them and the expected force depends
    // on the old values.
    const moVec3 p = member->getPosition(), v = member->getVelocity();
    // Each seek is 12 long and the two point less than 120 degrees apart, so their sum is longer
    // than 12 and gets cut back to the maximum force.
    const moVec3 expected =
        unit(seekForce(leader->getPosition(), p, v) + seekForce(moVec3(0, 0, 0), p, v)) * 12.0f;
    swarm->execute();
    expectNear(member->currentState().force, expected);
    EXPECT_NEAR(member->currentState().force.length(), 12.0f, 1e-4f);
    // The step: acceleration = force / mass, velocity += acceleration · dt,
    // position += velocity; the leader did not move.
    const moVec3 velocity = v + expected / 12.0f * 0.02f;
    expectNear(member->getVelocity(), velocity);
    expectNear(member->getPosition(), p + velocity);
    expectNear(leader->getPosition(), moVec3(10, 0, 0));
}

TEST_F(SwarmTest, AMemberInsideAnObstacleIsPushedOutWhateverElse) {
    add(moVec3(10, 0, 0), moVec3(0, 0, 0));
    moSwarmTransformation* member = add(moVec3(1, 2, 0), moVec3(0, 0, 0));
    add(moVec3(1.5f, 2, 0), moVec3(0, 0, 0)); // a neighbour adds separation
    ASSERT_EQ(swarm->addObstacle(moVec3(0, 0, 0), 8.0f, 4.0f), 0);
    swarm->execute();
    const float d = std::sqrt(5.0f);
    const moVec3 u(1 / d, 2 / d, 0);
    // The member is √5, about 2.24, from the centre, inside both distances given. The push is 60
    // plus 60 · (8 − 2.24) / 8, about 103 outwards. It passes the usual maximum of 12, and neither
    // the seeks nor the separation add to it.
    expectNear(member->currentState().force, u * 60.0f + u * (60.0f * (8.0f - d) / 8.0f));
}

TEST_F(SwarmTest, SlowMembersKeepTheMinimumSpeedAndStillOnesStayStill) {
    add(moVec3(0, 0, 0), moVec3(0, 0, 0)); // leader at the origin
    moSwarmTransformation* still = add(moVec3(0, 0, 0), moVec3(0, 0, 0));
    swarm->execute(); // at the leader and the origin: no force at all
    // Zero tolerance demands exact zeros, so a NaN from normalising a zero distance would fail
    // here as well.
    expectNear(still->getVelocity(), moVec3(0, 0, 0), 0.0f);

    // A member with nothing to steer for, moving at 0.1 per step.
    moSwarmTransformation* slow = swarm->getMember(1);
    // The velocity is written to the current and the next state so that the two agree before the
    // step.
    slow->currentState().velocity.set(0.1f, 0, 0);
    slow->nextState().velocity.set(0.1f, 0, 0);
    swarm->execute();
    // The speed is raised from 0.1 to the minimum of 0.3 along the same direction, and the place
    // moves by that whole velocity.
    expectNear(slow->getVelocity(), moVec3(0.3f, 0, 0), 1e-6f);
    expectNear(slow->getPosition(), moVec3(0.3f, 0, 0), 1e-6f);
}

TEST_F(SwarmTest, StepsUseAtMostAFortiethOfASecond) {
    const moVec3 start(0, 5, 0);
    moVec3 results[2];
    const float times[2] = {0.025f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        frameTime = times[i];
        moSwarmManager s;
        s.init(moVec3(40, 40, 40), 10, 10, 10, 0);
        s.addMember(moVec3(10, 0, 0), moVec3(0, 0, 0));
        moSwarmTransformation* m = s.addMember(start, moVec3(0, 0, 0));
        s.execute();
        results[i] = m->getPosition();
    }
    // 0.5 is cut to 0.025, so both runs must land on exactly the same place. The check after it
    // makes sure that they moved at all.
    expectNear(results[1], results[0], 0.0f);
    EXPECT_NE(results[0].y, start.y);
}

TEST_F(SwarmTest, PursuitSeeksWhereTheLeaderWillBe) {
    moSwarmTransformation* leader = add(moVec3(10, 0, 0), moVec3(0, 1, 0));
    moSwarmTransformation* member = add(moVec3(0, 0, 0), moVec3(0, 0, 0));
    // Switching pursuit on overwrites the member's force limit, desired speed and mass, and
    // switching it off leaves the force limit at 24.
    member->setPursuit(true);
    EXPECT_EQ(member->maximumForce, 24.0f);
    EXPECT_EQ(member->desiredSpeed, 1.0f);
    EXPECT_EQ(member->mass, 2.0f);
    // The aim is the leader's place one frame time ahead. The member stands at the origin, so
    // seeking the origin adds nothing and a single seek is expected.
    const moVec3 target = leader->getPosition() + leader->getVelocity() * 0.02f;
    swarm->execute();
    expectNear(member->currentState().force,
               seekForce(target, moVec3(0, 0, 0), moVec3(0, 0, 0), 1.0f, 24.0f));
    member->setPursuit(false);
    EXPECT_EQ(member->maximumForce, 24.0f); // not restored
}

TEST_F(SwarmTest, ScatterAndGatherAtTheLeader) {
    add(moVec3(3, 4, 5), moVec3(0, 0, 0));
    for (int i = 0; i < 20; ++i)
        add(moVec3(static_cast<float>(i) - 10, 0, 0), moVec3(0, 0, 0));
    // With the limit at 0.025, a component can reach at most 70 · 0.025 = 1.75.
    frameTime = 0.1f; // the velocities scale with min(frameTime, 0.025)
    swarm->scatterFromLeader();
    bool someMove = false;
    for (unsigned i = 0; i < swarm->getMemberCount(); ++i) {
        moSwarmTransformation* m = swarm->getMember(i);
        expectNear(m->getPosition(), moVec3(3, 4, 5), 0.0f);
        expectNear(m->nextState().position, moVec3(3, 4, 5), 0.0f);
        const moVec3 v = m->getVelocity();
        for (float c : {v.x, v.y, v.z})
            EXPECT_LE(std::fabs(c), 70.0f * 0.025f + 1e-6f);
        someMove = someMove || v.length() > 0.1f;
    }
    EXPECT_TRUE(someMove);
    // One step spreads the members before the leader is moved, so gathering has real distances to
    // undo.
    swarm->execute();
    swarm->getMember(0)->setPosition(moVec3(-1, -2, -3));
    swarm->gatherAtLeader();
    for (unsigned i = 0; i < swarm->getMemberCount(); ++i)
        expectNear(swarm->getMember(i)->getPosition(), moVec3(-1, -2, -3), 0.0f);
}

TEST_F(SwarmTest, NeighbourSearchCoversTheTwentySevenCellsAround) {
    add(moVec3(-15, -15, -15), moVec3(0, 0, 0)); // the leader, far off
    moSwarmTransformation* searcher = add(moVec3(1, 1, 1), moVec3(0, 0, 0));
    moSwarmTransformation* near = add(moVec3(5, 1, 1), moVec3(0, 0, 0)); // next cell
    moSwarmTransformation* far = add(moVec3(13, 1, 1), moVec3(0, 0, 0)); // three cells away
    std::vector<moSwarmTransformation*> found;
    // On x the searcher is in cell 5, near in cell 6 and far in cell 8. Even a radius of 1000 does
    // not reach past the adjoining cells, and the searcher finds itself too.
    swarm->findNeighbours(searcher->getPosition(), 1000.0f, found);
    EXPECT_EQ(found, (std::vector<moSwarmTransformation*>{searcher, near}));
    // The offset runs from the member found to the searched place: 1 − 5 = -4 on x.
    expectNear(near->offset, moVec3(-4, 0, 0), 0.0f);
    expectNear(searcher->offset, moVec3(0, 0, 0), 0.0f);
    found.clear();
    // near is 4 away, so a radius of 3 leaves only the searcher.
    swarm->findNeighbours(searcher->getPosition(), 3.0f, found);
    EXPECT_EQ(found, (std::vector<moSwarmTransformation*>{searcher}));
    (void)far;
}

TEST_F(SwarmTest, CapacitiesAreRefusedNotOverrun) {
    moSwarmManager small;
    // The last argument creates members at once, so this swarm starts with two and refuses a
    // third.
    small.init(moVec3(10, 10, 10), 2, 1, 1, 2);
    EXPECT_EQ(small.getMemberCount(), 2u);
    LogCapture log;
    EXPECT_EQ(small.addMember(moVec3(0, 0, 0), moVec3(0, 0, 0)), nullptr);
    EXPECT_EQ(small.getMemberCount(), 2u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(small.addObstacle(moVec3(0, 0, 0), 1, 0.5f), i);
    // Fifteen obstacles take the ids 0 to 14, and the sixteenth gets -1. Each of the two refusals
    // writes one log line.
    EXPECT_EQ(small.addObstacle(moVec3(0, 0, 0), 1, 0.5f), -1);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(small.getMember(2), nullptr);
}

TEST_F(SwarmTest, MembersFaceTheWayTheyMoved) {
    moSwarmTransformation* leader = add(moVec3(0, 0, 10), moVec3(0, 0, 0));
    // This leader has no velocity to face along, so its direction has to come from its place.
    leader->updateLocal();
    const auto& m = leader->getLocalMatrix()->matrix.m;
    // Away from the origin (+z): side +x, up +y, forward +z, at the position.
    expectNear(moVec3(m[0][0], m[0][1], m[0][2]), moVec3(1, 0, 0));
    expectNear(moVec3(m[1][0], m[1][1], m[1][2]), moVec3(0, 1, 0));
    expectNear(moVec3(m[2][0], m[2][1], m[2][2]), moVec3(0, 0, 1));
    expectNear(moVec3(m[3][0], m[3][1], m[3][2]), moVec3(0, 0, 10));
}

TEST(SwarmRandomness, TheSameSeedFliesTheSameWay) {
    std::vector<float> runs[2];
    for (auto& positions : runs) {
        // Seeding comes before init so that each run starts from the same generator state.
        setFixedRandomSeed(1234);
        frameTime = 1.0f / 60.0f;
        {
            moSwarmManager swarm;
            swarm.init(moVec3(40, 40, 40), 10, 10, 10, 100);
            swarm.addObstacle(moVec3(0, 0, 0), 6, 2);
            for (int step = 0; step < 1000; ++step)
                swarm.execute();
            for (unsigned i = 0; i < swarm.getMemberCount(); ++i) {
                const moVec3 p = swarm.getMember(i)->getPosition();
                positions.insert(positions.end(), {p.x, p.y, p.z});
            }
        }
        // The inner block has already destroyed the swarm, the same order as in TearDown.
        transformationManager.cleanUpMemory();
    }
    clearFixedRandomSeed();
    frameTime = 0.0f;
    ASSERT_EQ(runs[0].size(), 300u);
    // 100 members with three coordinates each must match exactly after 1000 steps, with no
    // tolerance for rounding.
    EXPECT_EQ(runs[0], runs[1]);
    // The generator is the C library's: seed 1 starts 41, 18467, 6334.
    moSeedRandom(1);
    EXPECT_EQ(moRandom(), 41);
    EXPECT_EQ(moRandom(), 18467);
    EXPECT_EQ(moRandom(), 6334);
}
