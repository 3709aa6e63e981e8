/*
 * Gives the fuzz targets what they share: an input written to disk, one headless device, and the
 * release of managed objects between inputs. The scratch folder and the device are made on the
 * first call and reused for the rest of the process, so only the first input pays for them.
 */
#include "FuzzSupport.h"

#include "app/moWindow.h"
#include "render/device/moDevice.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

std::string writeInput(const std::uint8_t* data, std::size_t size, const char* extension) {
    // The process id keeps fuzzers running side by side from overwriting each other's input.
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() /
                                  ("morrowlight-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string path = (dir / (std::string("input") + extension)).string();
    // Truncating matters because the same file is reused: a short input must not keep the tail of
    // a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

moDevice* device() {
    static moDevice* made = [] {
        auto* window = new moWindow();
        moWindowSettings settings;
        settings.title = "fuzz";
        settings.width = 32;
        settings.height = 16;
        settings.headless = true;
        std::string error;
        if (!window->open(settings, error)) {
            std::fprintf(stderr, "fuzz: no headless window: %s\n", error.c_str());
            // Without a device no input would be tested, so the run stops.
            std::abort();
        }
        auto* d = new moDevice(32, 16, window);
        if (!d->create(error)) {
            std::fprintf(stderr, "fuzz: no device: %s\n", error.c_str());
            std::abort();
        }
        static RecordingFramework framework;
        framework.device = d;
        setFramework(&framework);
        return d;
    }();
    return made;
}

void releaseStores() {
    releaseManagedObjects();
}

} // namespace fuzz
