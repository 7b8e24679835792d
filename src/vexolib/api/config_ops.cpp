// Process-wide settings of the interface: configuration overrides, client attributes, the
// trace folder, and log messages with their flush to the service.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vexolib/session/Session.h"
#include "vexolib/api/internal.h"
#include "vexolib/api/operations.h"
#include "vexolib/api/api25.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/status.h"
#include "vexolib/api/sync_ops.h"

namespace vexo {
namespace api25 {

namespace {

// Kept apart from the session, so the attributes outlive it. setClientAttribute also forwards each
// one to a live session.
std::map<std::string, std::string> _clientAttrs;
// Owns the text getTraceLogDirectory returns. That text stays valid until the next call or until
// resetConfigState.
std::vector<char> traceLogDirectoryPathBuffer;

}  // namespace

// Returns true when any text is null, after tracing the name and the exit line around a
// general-failure status. On false the status is left alone, so callers without a frame, such as
// overrideConfigOption, keep the previous status on success.
bool refuseNullTexts(const std::string& name, std::initializer_list<const char*> texts) {
  if (std::find(texts.begin(), texts.end(), nullptr) == texts.end()) {
    return false;
  }
  platform::trace(name);
  setStatus(status::generalFailure, "Null argument");
  platform::trace("exit " + name);
  return true;
}

const std::map<std::string, std::string>& getClientAttributes() { return _clientAttrs; }

void overrideConfigOption(const char* name, const char* value) {
  if (refuseNullTexts("overrideConfigOption", {name, value})) {
    return;
  }
  platform::overrideStringConfigOption(name, value);
}

int getUploadAddress(char* url, int urlSize, char* userFile, int userFileSize) {
  // Null buffers are refused before the frame, so a null one sets no trace of the frame's own.
  if (refuseNullTexts("getUploadAddress", {url, userFile})) {
    return getStatusCode();
  }
  return runOperation("getUploadAddress", SessionNeed::none, false, [&] {
    const std::string address = platform::getUploadUrlWithoutLoading();
    const std::string file = platform::getUserConfigFilePath();
    const auto fits = [](const std::string& text, int size) {
      // The size must exceed the length to hold the NUL: a 20-character address needs urlSize 21.
      // A size of zero or less never fits.
      return size > 0 && text.size() < static_cast<std::size_t>(size);
    };
    if (!fits(address, urlSize) || !fits(file, userFileSize)) {
      // Part of an address names another place, so nothing rather than part of it.
      setStatus(status::generalFailure,
                "Buffer too small: the upload address needs " +
                    std::to_string(address.size() + 1) + " bytes and the file path " +
                    std::to_string(file.size() + 1) + ".");
      return getStatusCode();
    }
    std::memcpy(url, address.c_str(), address.size() + 1);
    std::memcpy(userFile, file.c_str(), file.size() + 1);
    return 0;
  });
}

void setClientAttribute(const char* name, const char* value) {
  if (refuseNullTexts("setClientAttribute", {name, value})) {
    return;
  }
  // A repeated name replaces its earlier value.
  _clientAttrs[name] = value;
  if (Session* session = accessSession()) {
    session->setClientAttribute(name, value);
  }
}

void setTracingEnabled(bool enabled) {
  // Clears status and message even though nothing here can fail.
  setStatus(0, std::string());
  platform::setTracingEnabled(enabled);
}

const char* getTraceLogDirectory() {
  const std::string directory = platform::getTraceLogDirectory();
  // The copy gets its own NUL so data() is a C string; a directory text containing a NUL is cut
  // there for C readers.
  traceLogDirectoryPathBuffer.assign(directory.begin(), directory.end());
  traceLogDirectoryPathBuffer.push_back('\0');
  return traceLogDirectoryPathBuffer.data();
}

void setTraceLogDirectory(const char* path) {
  if (refuseNullTexts("setTraceLogDirectory", {path})) {
    return;
  }
  platform::setTraceLogDirectory(path);
}

void logMessage(bool isError, const char* subcategory, const char* message) {
  if (refuseNullTexts("logMessage", {subcategory, message})) {
    return;
  }
  platform::log(isError ? platform::LogLevel::error : platform::LogLevel::info, message,
                subcategory);
  Session* session = accessSession();
  // Only errors are flushed, and only to a connected session; info messages stay local.
  if (!isError || !session || !session->isConnected()) {
    return;
  }
  // The caller's text travels as a log-table entry with the flush, never in its own field.
  // No trace of its own, and a successful flush leaves the last message alone.
  const OperationTexts texts{"", "Exception during logMessage() ",
                             "Non-std::exception during logMessage() ", ""};
  // clearsStatus is false, so a successful flush keeps the previous status. A failed flush ends
  // the session and records the failure.
  runFrame(texts, false, true, [] {
    accessSession()->logMessage(true, "(flush)", "");
    return 0;
  });
}

void resetConfigState() {
  _clientAttrs.clear();
  traceLogDirectoryPathBuffer.clear();
}

void resetInterfaceState() {
  // The session state is reset first, then settings, info tables and sync descriptions; the status
  // is cleared last.
  resetSessionState();
  resetConfigState();
  resetInfoTables();
  clearSyncDescs();
  setStatus(0, std::string());
}

}  // namespace api25
}  // namespace vexo
