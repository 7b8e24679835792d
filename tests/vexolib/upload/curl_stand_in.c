/* Stands in for a libcurl.so.4 from before libcurl's MIME functions (7.56): it has the
 * global and easy functions but no curl_mime_*. The framework checks every function it
 * needs before it calls any, so none of these is ever called. */
void curl_global_init(void) {}
void curl_global_cleanup(void) {}
void curl_easy_init(void) {}
void curl_easy_cleanup(void) {}
void curl_easy_setopt(void) {}
void curl_easy_getinfo(void) {}
void curl_easy_perform(void) {}
void curl_easy_strerror(void) {}
