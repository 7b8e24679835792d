/* Opens the shipped framework library as the program does and returns at once, so the
 * sync benchmark can time what loading it costs a fresh process. A C program: the library's
 * C++ runtime counts as part of its load.
 *   vexo_load_tool LIBRARY */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: vexo_load_tool LIBRARY\n");
    return 2;
  }
  if (!dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
    fprintf(stderr, "vexo_load_tool: %s\n", dlerror());
    return 1;
  }
  return 0;
}
