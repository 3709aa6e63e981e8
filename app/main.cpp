#include "app/moApplication.h"
#include "app/moInterrupt.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int exitCode = 0;
    std::optional<std::vector<std::string>> again;
    {
        moApplication application;
        exitCode = application.run(argc, argv);
        again = application.restartArguments();
    }
    if (!again.has_value())
        return exitCode;
    // A signal that came while the run was closing ends the program here:
    // the new program would not know of it.
    if (const int signal = moInterruptSignal(); signal != 0)
        return 128 + signal;
    // Starting over (a jump back, or --loop): the program again from its
    // beginning, with everything given back, as a new run would.
    std::vector<char*> args = {argv[0]};
    for (std::string& a : *again)
        args.push_back(a.data());
    args.push_back(nullptr);
    execv("/proc/self/exe", args.data());
    std::fprintf(stderr, "morrowlight: cannot start again: %s\n", std::strerror(errno));
    return exitCode;
}
