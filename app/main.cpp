#include "app/moApplication.h"

int main(int argc, char** argv) {
    moApplication application;
    return application.run(argc, argv);
}
