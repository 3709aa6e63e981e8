// Cost of the engine's per-frame spine: the main queue with recurring
// commands, the end-of-frame dispatch and the swap.
#include "core/moCommandQueue.h"
#include "core/moEvent.h"
#include "core/moIManagerListener.h"
#include "core/moManager.h"
#include "math/moMatrix.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Each execution adds the same object to the manager again, so one addCommand per object before
// the timing loop keeps later updates supplied. The queue gets a raw pointer, so the object has to
// outlive its place there.
class Recurring : public moACommand {
public:
    void execute() override { moManager::getInstance()->addCommand(this, true); }
};

struct Listener : moIManagerListener {
    void handleEvent(moManagerEvent* event) override { benchmark::DoNotOptimize(event); }
};

void ManagerFrame(benchmark::State& state) {
    moManager* manager = moManager::getInstance();
    std::vector<std::unique_ptr<Recurring>> commands;
    for (int i = 0; i < state.range(0); ++i) {
        commands.push_back(std::make_unique<Recurring>());
        // Priorities run from -6 to 6 and repeat every 13 commands: i = 0 gives -6, 12 gives 6 and
        // 13 gives -6 again.
        commands.back()->setPriority(i % 13 - 6);
        manager->addCommand(commands.back().get(), false);
    }
    std::vector<Listener> listeners(40);
    for (Listener& l : listeners)
        manager->addManager(&l);
    for (auto _ : state)
        manager->update();
    for (Listener& l : listeners)
        manager->removeManager(&l);
    // The last update left the commands re-added by pointer; they must leave the shared manager's
    // queue before `commands` destroys them.
    manager->getMainQueue().swapQueues();
    manager->getMainQueue().clearCurrent();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ManagerFrame)->Arg(16)->Arg(256)->Arg(2048);

void MatrixCompose(benchmark::State& state) {
    for (auto _ : state) {
        moMatrix m;
        m.setIdentity();
        m.scaleX(2.0f);
        m.rotateX(0.3f);
        m.rotateY(0.2f);
        m.rotateZ(0.1f);
        m.translate(1.0f, 2.0f, 3.0f);
        benchmark::DoNotOptimize(m.matrix);
    }
}
BENCHMARK(MatrixCompose);

} // namespace
