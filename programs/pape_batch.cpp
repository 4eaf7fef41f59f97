/*
 * Runs the pape_batch profile's benchmark on a Pape module and returns its exit status.
 */
#include "algorithms/pape.h"

int main(int argc, char** argv) {
    apsp::PapeModule module;
    return apsp::run_benchmark(apsp::profiles::pape_batch, module, argc, argv);
}
