/* A library the stand-in libcurl.so.4 is linked against and that is not there when it is
 * loaded, as libcurl's own libssl may be missing. */
void vexo_absent(void) {}
