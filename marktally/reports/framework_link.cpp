/*
 * Resolves the framework's entry points by name the first time they are asked for, then caches
 * them in one function-local Binding. FrameworkEntries does the lookup only once, until
 * SetFrameworkNamesForTesting changes the names and clears the cache so the next call looks again.
 */
#include "marktally/reports/framework_link.h"

#include <dlfcn.h>

#define MT_STRINGIFY2(x) #x
#define MT_STRINGIFY(x) MT_STRINGIFY2(x)

// The two-step stringify lets VEXOKIT_SOVERSION expand before it is quoted, so its value is pasted
// into the library name at compile time.
const char kFrameworkLibrary[] = "libvexokit.so." MT_STRINGIFY(VEXOKIT_SOVERSION);

namespace {

struct Binding {
  bool looked = false;
  FrameworkEntryPoints entries;
  std::string library = kFrameworkLibrary;
  std::string addFileName = "vexo25_addFile";
  std::string sendFilesName = "vexo25_sendFiles";
  std::string uploadAddressName = "vexo25_getUploadAddress";
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

}  // namespace

const FrameworkEntryPoints& FrameworkEntries() {
  Binding& b = TheBinding();
  if (b.looked) return b.entries;
  // looked is set before the lookup, so a failed dlopen is not retried on later calls.
  b.looked = true;
  b.entries = FrameworkEntryPoints{};
  // Never closed: the framework's state lives as long as the process.
  void* handle = dlopen(b.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return b.entries;
  FrameworkEntryPoints found;
  found.addFile = reinterpret_cast<vexo25_addFile_fn>(dlsym(handle, b.addFileName.c_str()));
  found.sendFiles =
      reinterpret_cast<vexo25_sendFiles_fn>(dlsym(handle, b.sendFilesName.c_str()));
  // Both upload functions are kept or neither is. getUploadAddress is filled either way.
  if (found.addFile && found.sendFiles) b.entries = found;
  b.entries.getUploadAddress = reinterpret_cast<vexo25_getUploadAddress_fn>(
      dlsym(handle, b.uploadAddressName.c_str()));
  return b.entries;
}

void SetFrameworkNamesForTesting(const char* library, const char* addFileName,
                                 const char* sendFilesName, const char* uploadAddressName) {
  Binding& b = TheBinding();
  b.library = library ? library : kFrameworkLibrary;
  b.addFileName = addFileName ? addFileName : "vexo25_addFile";
  b.sendFilesName = sendFilesName ? sendFilesName : "vexo25_sendFiles";
  b.uploadAddressName = uploadAddressName ? uploadAddressName : "vexo25_getUploadAddress";
  // Clearing looked and entries makes the next FrameworkEntries call look again under the new
  // names.
  b.looked = false;
  b.entries = FrameworkEntryPoints{};
}
