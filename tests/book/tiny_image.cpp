// A tiny ELF program with the viewer marker: the image that the writer's tests append books
// to. Given an argument it waits that many seconds, so that a test can rebuild a book while a
// copy of it runs.
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc > 1) ::sleep(static_cast<unsigned>(std::atoi(argv[1])));
  return 0;
}
