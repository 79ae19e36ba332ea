// The orvan command: the demo menu, a level in a window, or the headless simulator.
#include <cstdio>

int main(int argc, char** argv) {
  std::puts("orvan: nothing to run yet");
  return 0;
}
