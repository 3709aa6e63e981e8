#pragma once

#include <string>

// Who drew a run's figures: the graphics driver's strings, the processor and
// the build, so that figures from another machine can be read beside ours.
struct moMachine {
    std::string renderer;  // GL_RENDERER
    std::string glVersion; // GL_VERSION
    std::string vendor;    // GL_VENDOR
    std::string cpu;       // the processor's model name
    unsigned cores = 0;    // processors the program may run on
    std::string build;     // the build type the program was compiled as

    // The processor, cores and build of this machine (the GL strings are
    // left for the caller, who has the context).
    static moMachine here();
    // One line: "<renderer> (<vendor>, OpenGL <version>); <cpu>, N cores; <build> build".
    std::string describe() const;
};
