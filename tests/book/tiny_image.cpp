// A tiny ELF program: the image that the writer's tests append books to.
int main() {
  return 0;
}
