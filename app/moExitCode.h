#pragma once

// Process exit codes of the program.
enum moExitCode : int {
    exitOk = 0,
    exitConfigUnreadable = -1, // seen by the shell as 255
    exitUsage = 2,             // bad option, or a window size no window can have
    exitNoDevice = 3,          // no window, or no OpenGL 4.5 core context
    exitGlErrors = 4,          // a --gl-debug run had OpenGL errors or left GL objects
    exitCannotWrite = 5,       // a file the run was asked to write cannot be written
    // 128 + N: stopped by signal N (SIGINT, SIGTERM, SIGHUP) after finishing
    // what it writes.
};
