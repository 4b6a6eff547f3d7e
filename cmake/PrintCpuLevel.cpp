// Prints the widest vector level of this machine's processor, as the program
// itself finds it, for the build to run the tests at each level it has.
#include <cstdio>

#include "base/CpuLevel.h"

int main() {
  std::printf("%s\n", filamorph::cpuLevelName(filamorph::processorCpuLevel()));
  return 0;
}
