/*
 * Compares the modification time of the effect files the factory lists with the last one seen and
 * has a differing one reloaded.
 */
#include "app/moEffectWatcher.h"

#include "render/moShaderFactory.h"

#include <system_error>

void moEffectWatcher::poll() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_)
        return;
    next_ = now + std::chrono::milliseconds(500);
    moShaderFactory* factory = moShaderFactory::getInstance();
    for (const std::string& name : factory->getFileNames()) {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time("effects/" + name + ".fx", ec);
        if (ec)
            continue; // gone for now (an editor saving): looked at again later
        const auto known = seen_.find(name);
        // A first sighting just records the time, without a reload.
        if (known == seen_.end()) {
            seen_.emplace(name, written);
        } else if (known->second != written) {
            // Stored before the reload, so a broken file waits for its next save.
            known->second = written;
            factory->reloadFile(name);
        }
    }
}
