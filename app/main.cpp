// The orvan executable: the command line on the process's own streams.
#include <cstdio>

#include "app/command.h"

int main(int argc, char** argv) { return orvan::app::RunCommandLine(argc, argv, stdout, stderr); }
