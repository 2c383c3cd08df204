#include "platform/std_streams.h"
#include "run/run.h"

int main(int argc, char** argv) {
  // Before any file is opened, so that none is taken for standard output.
  std_streams_fill_closed();
  return run(argc, argv);
}
