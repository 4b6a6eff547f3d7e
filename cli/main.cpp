/*
 * Applies the heap policy first, then returns the command-line application's exit code.
 */
#include "cli/Application.h"
#include "cli/HeapPolicy.h"

int main(int argc, char** argv) {
  filamorph::keepFreedBlocksInTheHeap();
  return filamorph::cli::runFilamorph(argc, argv);
}
