/*
 * Checks a store that keeps objects under string keys, hands them out again by key and deletes
 * them on clean-up, on the shutdown event or in its destructor. The tests judge it by its entries,
 * by the captured log lines and by a counter that the stored type raises in its destructor.
 */
#include "core/moEvent.h"
#include "core/moManager.h"
#include "core/moResourceManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Shared by the whole file. A fixture's store may still delete objects after its test body has
// ended, so every test starts by setting this back to 0.
int deleted = 0;

// Registered as a class so that the store can name it in the clean-up log line.
class RmThing : public moBase {
    MO_REGISTERED_CLASS(RmThing, moBase)

public:
    ~RmThing() override { ++deleted; }
};

struct ResourceManagerTest : testing::Test {
    void SetUp() override { deleted = 0; }
    moResourceManager<RmThing> store;
};

} // namespace

TEST_F(ResourceManagerTest, ManageObjectNumbersItsKeys) {
    LogCapture log;
    RmThing* first = new RmThing;
    RmThing* second = new RmThing;
    EXPECT_EQ(store.manageObject(first), first);
    EXPECT_EQ(store.manageObject(second), second);
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store.getEntries()[0].key, "managedObject_0");
    EXPECT_EQ(store.getEntries()[1].key, "managedObject_1");
    // Handing the object back from manageObject already counts as one hand-out.
    EXPECT_EQ(store.getEntries()[0].handOutCount, 1);
    EXPECT_TRUE(store.getEntries()[0].owned);
    // Comparing the whole list also fixes the order, key before message, and rules out further
    // lines.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"managedObject_0", "adding to resourceManager",
                                        "managedObject_1", "adding to resourceManager"}));
}

TEST_F(ResourceManagerTest, NewManagedObjectKeepsTheFirstObjectUnderAKey) {
    LogCapture log;
    RmThing* stored = new RmThing;
    EXPECT_EQ(store.__newManagedObject("Stone", stored), stored);
    RmThing* duplicate = new RmThing;
    // The store takes over what it is given: it deletes the duplicate and returns the stored
    // object. A caller must go on with the returned pointer, as its own may be gone.
    EXPECT_EQ(store.__newManagedObject("Stone", duplicate), stored);
    EXPECT_EQ(deleted, 1); // the duplicate
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(log.count("WARNING: ResourceManager (__newManagedObject) found object with same "
                        "key, returned managed object!!"),
              1);
    // Handing the stored object in again must not delete it.
    EXPECT_EQ(store.__newManagedObject("Stone", stored), stored);
    EXPECT_EQ(deleted, 1);
}

TEST_F(ResourceManagerTest, AddManagedObjectRefusesAnotherObjectUnderATakenKey) {
    LogCapture log;
    RmThing* stored = new RmThing;
    // A stack object works here only because a refused object is neither kept nor deleted by the
    // store.
    RmThing other;
    EXPECT_TRUE(store.addManagedObject(stored, "key", false));
    EXPECT_FALSE(store.getEntries()[0].owned);
    EXPECT_FALSE(store.addManagedObject(&other, "key", true));
    EXPECT_EQ(log.count("found object with different reference ==> false"), 1);
    EXPECT_TRUE(store.addManagedObject(stored, "key", true));
    EXPECT_EQ(log.count("same object"), 1);
    EXPECT_EQ(store.size(), 1u);
    // Read while other is still alive; its own destructor raises the counter at the end of the
    // test.
    EXPECT_EQ(deleted, 0);
}

TEST_F(ResourceManagerTest, LookupIsExactAndCountsHandOuts) {
    RmThing* stored = store.__newManagedObject("Marble", new RmThing);
    EXPECT_EQ(store.getManagedObject("Marble"), stored);
    EXPECT_EQ(store.getManagedObject("Marble"), stored);
    // One hand-out from adding the object plus two from the lookups.
    EXPECT_EQ(store.getEntries()[0].handOutCount, 3);
    for (const char* miss : {"marble", "MARBLE", "Marbl", "Marble ", ""})
        EXPECT_EQ(store.getManagedObject(miss), nullptr) << miss;
}

TEST_F(ResourceManagerTest, CleanUpDeletesEveryObjectOnceAndNamesTheFirstClass) {
    {
        LogCapture log;
        store.cleanUpMemory();
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "NOTHING TO DO! ***** resourceManager cleanUpMemory!"}));
    }
    store.manageObject(new RmThing);
    // A null object is accepted and takes a number as well: the next managed object becomes
    // managedObject_2, not managedObject_1.
    store.__newManagedObject("null", nullptr);
    RmThing* popular = store.manageObject(new RmThing);
    store.getManagedObject("managedObject_2");
    ASSERT_EQ(store.getManagedObject("managedObject_2"), popular);

    LogCapture log;
    store.cleanUpMemory();
    // The two real objects are deleted once each, however often they were handed out; the null
    // entry adds nothing.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(log.count("RmThing ***** resourceManager cleanUpMemory!"), 1);
}

TEST_F(ResourceManagerTest, ShutdownEventEmptiesTheStore) {
    store.manageObject(new RmThing);
    // The store listens to the manager's events, and only the shutdown event may empty it.
    moManagerEvent frameEnd(moManager::getInstance(), EV_FRAME_END);
    moManager::getInstance()->dispatchEvent(&frameEnd);
    EXPECT_EQ(store.size(), 1u);
    moManagerEvent shutdown(moManager::getInstance(), EV_SHUTDOWN);
    moManager::getInstance()->dispatchEvent(&shutdown);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(deleted, 1);
}

TEST(ResourceManagerLifetime, DestructorDeletesWhatIsLeftAndUnregisters) {
    deleted = 0;
    const auto listenersBefore = moManager::getInstance()->getListeners().size();
    {
        // A local store instead of the fixture's, so that its destructor runs inside the test and
        // can be checked.
        moResourceManager<RmThing> local;
        EXPECT_EQ(moManager::getInstance()->getListeners().size(), listenersBefore + 1);
        local.manageObject(new RmThing);
        local.manageObject(new RmThing);
    }
    EXPECT_EQ(deleted, 2);
    // A listener left behind would have the manager call a destroyed store at the next event.
    EXPECT_EQ(moManager::getInstance()->getListeners().size(), listenersBefore);
}
