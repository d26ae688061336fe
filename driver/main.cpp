#include "driver/run.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  skeindo::PrepareProcess();
  skeindo::SetProgramArguments(argc, argv);
  return skeindo::RunSkeindo(argc, argv);
}
