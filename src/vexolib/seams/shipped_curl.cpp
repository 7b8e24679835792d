// The shipped library opens libcurl when the first transfer sets it up, not when the library
// is loaded: libcurl and what it brings (TLS, SSH, LDAP, Kerberos libraries) would otherwise
// be most of what loading the framework costs a process, which may never transfer anything.
// These definitions stand in for the libcurl functions the transport calls; the version
// script keeps them inside the library, so a program's own libcurl is untouched (and is the
// one opened here when the program has it already). The test build links libcurl itself.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include <curl/curl.h>

#include "vexolib/platform/platform.h"

namespace {

// The name libcurl's programs are linked against: its ABI has kept it since 2006.
const char curlLibrary[] = "libcurl.so.4";

// No NEEDED entry names libcurl, so the library says that it needs it in an ELF note of the
// freedesktop convention for libraries opened at run time (type 0x407c0c0a, owner "FDO",
// a JSON list), where packaging tools and readers of the file find it.
#define CURL_DLOPEN_NOTE_JSON                                                            \
  "[{\"feature\":\"transfer\",\"description\":\"HTTP and HTTPS transfers to the Lorvex " \
  "service\",\"priority\":\"required\",\"soname\":[\"libcurl.so.4\"]}]"

struct DlopenNote {
  std::uint32_t ownerSize;
  std::uint32_t jsonSize;
  std::uint32_t type;
  char owner[4];
  char json[sizeof CURL_DLOPEN_NOTE_JSON];
};
static_assert(sizeof(DlopenNote) % 4 == 0, "a note ends on a 4-byte boundary");

// Aligned by hand: the compiler would align an object this large to 32 bytes, and readers
// of notes take a section aligned past 8 for a corrupt one.
__attribute__((used, section(".note.dlopen"), aligned(4))) const DlopenNote dlopenNote = {
    sizeof(DlopenNote::owner), sizeof(DlopenNote::json), 0x407c0c0a, "FDO", CURL_DLOPEN_NOTE_JSON};

struct CurlFunctions {
  bool loaded = false;
  // Why libcurl cannot be used, for the message of every set-up that fails for it.
  std::string failure;
  CURLcode (*globalInit)(long) = nullptr;
  void (*globalCleanup)() = nullptr;
  CURL* (*easyInit)() = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  curl_mime* (*mimeInit)(CURL*) = nullptr;
  void (*mimeFree)(curl_mime*) = nullptr;
  curl_mimepart* (*mimeAddpart)(curl_mime*) = nullptr;
  CURLcode (*mimeName)(curl_mimepart*, const char*) = nullptr;
  CURLcode (*mimeFilename)(curl_mimepart*, const char*) = nullptr;
  CURLcode (*mimeType)(curl_mimepart*, const char*) = nullptr;
  CURLcode (*mimeData)(curl_mimepart*, const char*, size_t) = nullptr;
  CURLcode (*mimeDataCb)(curl_mimepart*, curl_off_t, curl_read_callback, curl_seek_callback,
                         curl_free_callback, void*) = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

CurlFunctions openCurl() {
  CurlFunctions f;
  // Never closed: handles and libcurl's global state live as long as the process.
  void* library = ::dlopen(curlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    f.failure = std::string(curlLibrary) + " could not be opened: " + (why ? why : "");
    vexo::platform::trace(f.failure);
    return f;
  }
  f.loaded = resolve(library, "curl_global_init", f.globalInit) &&
             resolve(library, "curl_global_cleanup", f.globalCleanup) &&
             resolve(library, "curl_easy_init", f.easyInit) &&
             resolve(library, "curl_easy_cleanup", f.easyCleanup) &&
             resolve(library, "curl_easy_setopt", f.easySetopt) &&
             resolve(library, "curl_easy_getinfo", f.easyGetinfo) &&
             resolve(library, "curl_easy_perform", f.easyPerform) &&
             resolve(library, "curl_easy_strerror", f.easyStrerror) &&
             resolve(library, "curl_mime_init", f.mimeInit) &&
             resolve(library, "curl_mime_free", f.mimeFree) &&
             resolve(library, "curl_mime_addpart", f.mimeAddpart) &&
             resolve(library, "curl_mime_name", f.mimeName) &&
             resolve(library, "curl_mime_filename", f.mimeFilename) &&
             resolve(library, "curl_mime_type", f.mimeType) &&
             resolve(library, "curl_mime_data", f.mimeData) &&
             resolve(library, "curl_mime_data_cb", f.mimeDataCb);
  if (!f.loaded) {
    // The loader's words name the function that is missing.
    const char* why = ::dlerror();
    f.failure = std::string(curlLibrary) + " could not be opened: " +
                (why ? why : "a function the framework needs is missing");
    vexo::platform::trace(f.failure);
  }
  return f;
}

// Opened once, by the first caller; a library that cannot be opened stays unopened, and
// every transfer set-up fails as libcurl's own failing set-up would, its words saying why.
const CurlFunctions& curl() {
  static const CurlFunctions functions = openCurl();
  return functions;
}

// Any function pointer, as libcurl's own reading of its option list takes one.
typedef void (*AnyFunction)();

}  // namespace

extern "C" {

// The transport calls everything else only with what these two gave it.
CURLcode curl_global_init(long flags) {
  return curl().loaded ? curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  return curl().loaded ? curl().easyInit() : nullptr;
}

void curl_global_cleanup() {
  if (curl().loaded) {
    curl().globalCleanup();
  }
}

void curl_easy_cleanup(CURL* handle) {
  if (curl().loaded) {
    curl().easyCleanup(handle);
  }
}

// The option's number says the kind of its value, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list values;
  va_start(values, option);
  CURLcode result = CURLE_OK;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = curl().easySetopt(handle, option, va_arg(values, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = curl().easySetopt(handle, option, va_arg(values, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = curl().easySetopt(handle, option, va_arg(values, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = curl().easySetopt(handle, option, va_arg(values, curl_off_t));
  } else {
    result = curl().easySetopt(handle, option, va_arg(values, void*));
  }
  va_end(values);
  return result;
}

// Every item's value is a pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  va_list values;
  va_start(values, info);
  const CURLcode result = curl().easyGetinfo(handle, info, va_arg(values, void*));
  va_end(values);
  return result;
}

CURLcode curl_easy_perform(CURL* handle) {
  return curl().easyPerform(handle);
}

const char* curl_easy_strerror(CURLcode code) {
  return curl().loaded ? curl().easyStrerror(code) : curl().failure.c_str();
}

curl_mime* curl_mime_init(CURL* handle) {
  return curl().mimeInit(handle);
}

void curl_mime_free(curl_mime* mime) {
  if (curl().loaded) {
    curl().mimeFree(mime);
  }
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
  return curl().mimeAddpart(mime);
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
  return curl().mimeName(part, name);
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* filename) {
  return curl().mimeFilename(part, filename);
}

CURLcode curl_mime_type(curl_mimepart* part, const char* mimetype) {
  return curl().mimeType(part, mimetype);
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t datasize) {
  return curl().mimeData(part, data, datasize);
}

CURLcode curl_mime_data_cb(curl_mimepart* part, curl_off_t datasize, curl_read_callback readfunc,
                           curl_seek_callback seekfunc, curl_free_callback freefunc, void* arg) {
  return curl().mimeDataCb(part, datasize, readfunc, seekfunc, freefunc, arg);
}

}  // extern "C"
