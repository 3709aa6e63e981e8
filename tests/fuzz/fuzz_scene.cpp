// Scene files: the reader and the load command that turns what it read into
// nodes, meshes, materials and animation curves.
#include "FuzzSupport.h"

#include "import/moCmdLoadFBXScene.h"
#include "scene/moScene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::device();
    const std::string path = fuzz::writeInput(data, size, ".fbx");
    {
        moScene scene;
        moCmdLoadFBXScene command;
        command.setFileName(path);
        command.setScene(&scene);
        command.execute();
    }
    fuzz::releaseStores();
    return 0;
}
