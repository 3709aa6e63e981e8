/*
 * Checks the run-time type registry: classes enter it when their first object is built, get the
 * next free id, and link to their parent's record. The registry and the static class ids are
 * shared by the whole process, so the tests compare sizes relative to a starting value and build
 * an object of a class before relying on its id. The small hierarchy below gives them a chain, a
 * sibling branch, an unregistered class and one that is never built.
 */
#include "core/moBase.h"
#include "core/moEvent.h"
#include "core/moManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A small hierarchy shaped like the transformation family:
// Std <- Animated <- AnimatedLookAt, and LookAt beside them.
class TrTransformation : public moBase {
    MO_REGISTERED_CLASS(TrTransformation, moBase)
};
class TrLookAt : public TrTransformation {
    MO_REGISTERED_CLASS(TrLookAt, TrTransformation)
};
class TrStd : public TrTransformation {
    MO_REGISTERED_CLASS(TrStd, TrTransformation)
};
class TrAnimated : public TrStd {
    MO_REGISTERED_CLASS(TrAnimated, TrStd)
};
class TrAnimatedLookAt : public TrAnimated {
    MO_REGISTERED_CLASS(TrAnimatedLookAt, TrAnimated)
};
// Derives without registering: carries its ancestor's record.
class TrUnregistered : public TrAnimated {};
// Never constructed anywhere.
class TrNeverBuilt : public TrTransformation {
    MO_REGISTERED_CLASS(TrNeverBuilt, TrTransformation)
};

// Built in one test only. An object of either class constructed earlier elsewhere would already
// have registered it and upset the ids expected there.
class TrFirstA : public moBase {
    MO_REGISTERED_CLASS(TrFirstA, moBase)
};
class TrFirstB : public moBase {
    MO_REGISTERED_CLASS(TrFirstB, moBase)
};

} // namespace

TEST(TypeRegistry, moBaseIsRecordZeroWithoutParent) {
    // Makes sure the registry has entries even when this test runs alone.
    moManager::getInstance(); // the first engine objects exist before any test
    ASSERT_GT(typeRegistrySize(), 0);
    EXPECT_EQ(getTypeById(0)->getName(), "moBase");
    EXPECT_EQ(getTypeById(0)->getParent(), nullptr);
    EXPECT_EQ(moBase::classId, 0);
}

TEST(TypeRegistry, ClassesRegisterInOrderOfFirstConstructionOnce) {
    const int before = typeRegistrySize();
    // B is built before A, against the order of declaration, to show that construction decides the
    // id. With 40 types before, B gets 40, A gets 41 and the size becomes 42.
    TrFirstB b;
    TrFirstA a;
    EXPECT_EQ(TrFirstB::classId, before);
    EXPECT_EQ(TrFirstA::classId, before + 1);
    EXPECT_EQ(typeRegistrySize(), before + 2);

    TrFirstA again;
    TrFirstB againB;
    EXPECT_EQ(typeRegistrySize(), before + 2);
    EXPECT_EQ(again.getType(), a.getType());
    EXPECT_EQ(getTypeById(TrFirstA::classId)->getName(), "TrFirstA");
    EXPECT_EQ(getTypeById(TrFirstA::classId)->getParent(), getTypeById(0));
    EXPECT_EQ(getTypeById(TrFirstA::classId)->getId(), TrFirstA::classId);
}

TEST(TypeRegistry, RecordPointsAtMostDerivedRegisteringClass) {
    TrAnimatedLookAt object;
    EXPECT_EQ(object.getType()->getName(), "TrAnimatedLookAt");
    EXPECT_EQ(object.getTypeRecord(), object.getType());
    // The record belongs to the object, so looking through a base pointer must not change the
    // answer.
    const moBase* asBase = &object;
    EXPECT_EQ(asBase->getType()->getName(), "TrAnimatedLookAt");

    // Parents register before children, so the chain is complete.
    EXPECT_EQ(object.getType()->getParent()->getName(), "TrAnimated");
    EXPECT_EQ(object.getType()->getParent()->getParent()->getName(), "TrStd");
}

TEST(TypeRegistry, IsAFollowsTheParentChainOnly) {
    TrAnimatedLookAt object;
    // Also registers TrLookAt. Without this object its id could still read 0, the id of moBase,
    // and the EXPECT_FALSE on TrLookAt's id below would fail.
    TrLookAt lookAt;
    const moType* t = object.getType();
    EXPECT_TRUE(t->isA(getTypeById(TrAnimatedLookAt::classId)));
    EXPECT_TRUE(t->isA(getTypeById(TrAnimated::classId)));
    EXPECT_TRUE(t->isA(getTypeById(TrStd::classId)));
    EXPECT_TRUE(t->isA(getTypeById(TrTransformation::classId)));
    EXPECT_TRUE(t->isA(getTypeById(0)));
    EXPECT_FALSE(t->isA(getTypeById(TrLookAt::classId)));
    EXPECT_FALSE(lookAt.getType()->isA(getTypeById(TrStd::classId)));

    EXPECT_TRUE(moIsKindOf<TrStd>(&object));
    EXPECT_FALSE(moIsKindOf<TrLookAt>(&object));
    // A null object is accepted and is of no kind.
    EXPECT_FALSE(moIsKindOf<TrStd>(nullptr));
}

TEST(TypeRegistry, UnregisteredClassCarriesNearestRegisteringAncestor) {
    TrUnregistered object;
    EXPECT_EQ(object.getType()->getName(), "TrAnimated");
    EXPECT_EQ(object.getTypeRecord()->getName(), "TrAnimated");

    // An engine class shows the same rule: a moManagerEvent reports the record of moEvent.
    moManagerEvent event(nullptr, EV_FRAME_END);
    EXPECT_EQ(event.getType()->getName(), "moEvent");
}

TEST(TypeRegistry, KindTestForAClassNeverConstructedIsFalse) {
    // Its class id slot still reads 0, the id of moBase; that must not make
    // every object count as one of it.
    TrAnimated object;
    EXPECT_EQ(TrNeverBuilt::classId, 0);
    EXPECT_FALSE(moIsKindOf<TrNeverBuilt>(&object));
    // Id 0 is a valid answer for moBase itself, so the kind test cannot simply reject every class
    // whose id is 0.
    EXPECT_TRUE(moIsKindOf<moBase>(&object));
}

TEST(TypeRegistry, CopiesCarryTheRecord) {
    TrAnimatedLookAt original;
    // The copy constructor has to leave the copy with the most derived record, not that of a base
    // class.
    TrAnimatedLookAt copy(original);
    EXPECT_EQ(copy.getTypeRecord(), original.getTypeRecord());
}

// The child reports through its exit code, 0 when the registry is empty, and the registry of the
// parent process stays intact for the other tests.
TEST(TypeRegistryDeathTest, ShutdownEmptiesTheRegistryAfterTheEvent) {
    // Runs in a child process: afterwards no engine object may be built.
    EXPECT_EXIT(
        {
            moManager::getInstance()->shutdown();
            std::exit(typeRegistrySize() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
