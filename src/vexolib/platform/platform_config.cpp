// Configuration options: the process-wide table, its grammar, and reading vexo.ini.
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "vexolib/platform/fileio.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/platform_private.h"
#include "vexolib/platform/safe_paths.h"
#include "vexolib/platform/strutil.h"

namespace vexo {
namespace platform {

namespace priv {

ConfigState& configState() {
  static ConfigState* state = new ConfigState;
  return *state;
}

}  // namespace priv

namespace {

using priv::ConfigState;
using priv::configState;

void ensureConfigOptionsLoaded() {
  ConfigState& st = configState();
  if (!st.loaded) {
    st.options = readConfigOptions();
    st.loaded = true;
  }
}

void overrideConfigOption(const std::string& key, const std::string& value) {
  trace("Override: " + key + "=" + value);
  ensureConfigOptionsLoaded();
  configState().options[key] = value;
}

bool parseBoolConfigOptionValue(const std::string& value) {
  return strutil::toBool(value, false);
}

// Lines are read whole, their letters in either case, and blanks as the "C" locale has them,
// so that the program's locale cannot change what counts as one.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string withoutBlanksAround(const std::string& line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && isBlank(line[begin])) {
    ++begin;
  }
  while (end > begin && isBlank(line[end - 1])) {
    --end;
  }
  return line.substr(begin, end - begin);
}

// "[vexo]" in any letter case, blanks around it.
bool isVexoSectionHeader(const std::string& line) {
  const std::string header = withoutBlanksAround(line);
  return header.size() == 6 && header[0] == '[' && header[5] == ']' &&
         strutil::hasWordIgnoringCase(header, 1, "vexo");
}

// "[", anything, "]", blanks around them.
bool isSectionHeader(const std::string& line) {
  const std::string header = withoutBlanksAround(line);
  return header.size() >= 2 && header.front() == '[' && header.back() == ']';
}

// A key without blanks, "=", and the value up to the line's end, blanks around the "="
// dropped. The key is the line's first word when an "=" follows it; otherwise that word up
// to its last "=" past its first character.
bool readOptionLine(const std::string& line, std::string& key, std::string& value) {
  std::size_t start = 0;
  while (start < line.size() && isBlank(line[start])) {
    ++start;
  }
  std::size_t wordEnd = start;
  while (wordEnd < line.size() && !isBlank(line[wordEnd])) {
    ++wordEnd;
  }
  if (wordEnd == start) {
    return false;
  }
  std::size_t equals = wordEnd;
  while (equals < line.size() && isBlank(line[equals])) {
    ++equals;
  }
  std::size_t keyEnd = wordEnd;
  if (equals == line.size() || line[equals] != '=') {
    equals = line.rfind('=', wordEnd - 1);
    if (equals == std::string::npos || equals <= start) {
      return false;
    }
    keyEnd = equals;
  }
  std::size_t valueStart = equals + 1;
  while (valueStart < line.size() && isBlank(line[valueStart])) {
    ++valueStart;
  }
  key = line.substr(start, keyEnd - start);
  value = line.substr(valueStart);
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string vexoFolderIn(const std::string& domainFolder) {
  return domainFolder + (strutil::endsWith(domainFolder, "/") ? "" : "/") + "vexo";
}

boost::optional<std::string> getAppSupportVexoIniPath(const std::string& domainFolder) {
  if (domainFolder.empty()) {
    return boost::none;
  }
  const std::string folder = vexoFolderIn(domainFolder);
  if (!isDirectory(folder)) {
    return boost::none;
  }
  const std::string file = folder + "/vexo.ini";
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    return boost::none;
  }
  if (S_ISDIR(st.st_mode)) {
    trace("vexo.ini skipped: '" + file + "' is a folder.");
    return boost::none;
  }
  return file;
}

// Settings are a few lines; anything larger is not a settings file, and a device behind the
// name would be read for ever.
const std::size_t maxConfigFileBytes = 1024 * 1024;

// The file's bytes, or false with why it cannot be read. Opened only when it is a regular
// file, without waiting, so a FIFO, socket or device in its place never holds the caller.
bool readConfigFileText(const std::string& path, std::string& text, std::string& why) {
  struct stat info = {};
  const fileio::FileHandle file = fileio::openRegularFile(path, info);
  if (!file.valid()) {
    why = fileio::whyNotOpened(errno);
    return false;
  }
  const std::string tooLarge = "is larger than " + std::to_string(maxConfigFileBytes >> 20) +
                               " MiB";
  if (static_cast<std::uint64_t>(info.st_size) > maxConfigFileBytes) {
    why = tooLarge;
    return false;
  }
  // Read to one byte past the bound, so that a file grown since it was looked at shows.
  text.resize(maxConfigFileBytes + 1);
  errno = 0;
  const std::size_t got = fileio::readFull(file.get(), &text[0], text.size());
  if (got > maxConfigFileBytes) {
    why = tooLarge;
    return false;
  }
  if (errno != 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  text.resize(got);
  return true;
}

// The upload page these options name: "uploadurl" whole, else the prefix's page.
std::string uploadUrlIn(const std::map<std::string, std::string>& options) {
  const auto upload = options.find("uploadurl");
  if (upload != options.end()) {
    return upload->second;
  }
  const auto prefix = options.find("urlprefix");
  return (prefix != options.end() ? prefix->second : builtInUrlPrefix()) +
         "/AdminDataUpload.page";
}

}  // namespace

std::map<std::string, std::string> parseConfigOptionLines(
    const std::vector<std::string>& lines) {
  std::map<std::string, std::string> options;
  bool inSection = false;
  for (const std::string& rawLine : lines) {
    const std::string line = rawLine.substr(0, rawLine.find_first_of("\r\n"));
    if (isVexoSectionHeader(line)) {
      inSection = true;
      continue;
    }
    if (!inSection) {
      continue;
    }
    std::string key;
    std::string value;
    if (readOptionLine(line, key, value)) {
      options[strutil::toLowercase(key)] = value;
    } else if (isSectionHeader(line)) {
      inSection = false;
    }
  }
  return options;
}

boost::optional<std::string> lookupConfigOption(const std::string& key) {
  ensureConfigOptionsLoaded();
  const auto& options = configState().options;
  const auto it = options.find(key);
  if (it == options.end()) {
    return boost::none;
  }
  return it->second;
}

bool getBoolConfigOption(const std::string& key, bool defaultValue) {
  const boost::optional<std::string> value = lookupConfigOption(key);
  return value ? parseBoolConfigOptionValue(*value) : defaultValue;
}

std::string getStringConfigOption(const std::string& key, const std::string& defaultValue) {
  const boost::optional<std::string> value = lookupConfigOption(key);
  return value ? *value : defaultValue;
}

std::map<std::string, std::string> getConfigOptions() {
  ensureConfigOptionsLoaded();
  return configState().options;
}

void overrideStringConfigOption(const std::string& key, const std::string& value) {
  overrideConfigOption(key, value);
}

void overrideBoolConfigOption(const std::string& key, bool value) {
  overrideConfigOption(key, value ? "1" : "0");
}

void setCompressionEnabled(bool enabled) {
  overrideBoolConfigOption("compressionEnabled", enabled);
}

bool isCompressionEnabled() {
  return getBoolConfigOption("compressionEnabled", true);
}

// A reserved name that never resolves: without configuration nothing leaves the machine.
std::string builtInUrlPrefix() { return "https://lorvex.invalid"; }

std::string getUrlPrefix() {
  return getStringConfigOption("urlprefix", builtInUrlPrefix());
}

std::string getSessionUrl() {
  return getStringConfigOption("sessionurl", getUrlPrefix() + "/DesktopSession.page");
}

std::string getUploadUrl() {
  ensureConfigOptionsLoaded();
  return uploadUrlIn(configState().options);
}

std::string getUploadUrlWithoutLoading() {
  const ConfigState& st = configState();
  if (st.loaded) {
    return uploadUrlIn(st.options);
  }
  return uploadUrlIn(readConfigOptions());
}

void initClient() {
  if (getBoolConfigOption("registerhelpers", false)) {
    registerClientFileExtensions();
  }
  if (getBoolConfigOption("trace", false)) {
    setTracingEnabled(true);
  }
}

std::map<std::string, std::string> readConfigOptions() {
  try {
    boost::optional<std::string> path;
    for (const std::string& folder : priv::configDomainFolders()) {
      path = getAppSupportVexoIniPath(folder);
      if (path) {
        break;
      }
    }
    if (!path) {
      return {};
    }
    trace("vexo.ini path: " + *path);
    std::string text;
    std::string why;
    if (!readConfigFileText(*path, text, why)) {
      trace("vexo.ini not read, every option takes its default: '" + *path + "' " + why + ".");
      return {};
    }
    return parseConfigOptionLines(detail::splitConfigText(text));
  } catch (...) {
    return {};
  }
}

std::string getUserConfigFilePath() {
  const std::string userFolder = priv::configDomainFolders().front();
  return userFolder.empty() ? std::string() : vexoFolderIn(userFolder) + "/vexo.ini";
}

namespace detail {

std::vector<std::string> splitConfigText(const std::string& text) {
  return strutil::split(text, "\r\n");
}

}  // namespace detail

}  // namespace platform
}  // namespace vexo
