/* A program's first calls into the shipped library, in a process of their own: it asks where
 * an upload would go and reads the message of the asking, writes the user's settings file
 * where the library says it lies (as a teacher told to set the address would), then uploads
 * one file as "es_rpt_01".
 *
 * usage: vexo_upload_address_client LIBRARY SETTINGS FILE
 * prints "asked=<n>", "said=<message>", "before=<address>", "file=<settings path>", then
 * "status=<n>" and "message=<text>" of the upload; exit 2 when the library, an entry point
 * or the settings file cannot be had. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <vexokit/vexokit.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s LIBRARY SETTINGS FILE\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  vexo25_getUploadAddress_fn ask =
      (vexo25_getUploadAddress_fn)dlsym(library, "vexo25_getUploadAddress");
  vexo25_addFile_fn addFile = (vexo25_addFile_fn)dlsym(library, "vexo25_addFile");
  vexo25_sendFiles_fn sendFiles = (vexo25_sendFiles_fn)dlsym(library, "vexo25_sendFiles");
  const char* (*message)(void) = (const char* (*)(void))dlsym(library, "vexo25_getErrorMessage");
  if (!ask || !addFile || !sendFiles || !message) {
    fprintf(stderr, "entry points missing\n");
    return 2;
  }
  char address[1024] = {0};
  char settings[1024] = {0};
  const int asked = ask(address, sizeof address, settings, sizeof settings);
  printf("asked=%d\nsaid=%s\nbefore=%s\nfile=%s\n", asked, message(), address, settings);

  char folder[1024] = {0};
  memcpy(folder, settings, sizeof folder);
  char* slash = strrchr(folder, '/');
  if (!slash) {
    return 2;
  }
  *slash = '\0';
  mkdir(folder, 0700);
  FILE* out = fopen(settings, "w");
  const int written = out && fputs(argv[2], out) >= 0;
  if (!out || fclose(out) != 0 || !written) {
    fprintf(stderr, "cannot write %s\n", settings);
    return 2;
  }

  VexoFileSpec spec = {argv[3]};
  const int added = addFile("es_rpt_01", &spec);
  if (added != 0) {
    printf("status=%d\nmessage=\n", added);
    return 0;
  }
  char sent[1024] = {0};
  const int status = sendFiles("marktally", "marktally", "65", NULL, 0, sent, 1024);
  printf("status=%d\nmessage=%s\n", status, sent);
  return 0;
}
