/*
 * Builds a web address from the platform's URL prefix, a page path and query parameters, and opens
 * it with the desktop browser. pageAddress checks the prefix, keeps only its scheme, host and
 * port, adds the page path, merges in the client's extra pairs and percent-encodes each pair.
 * OpenGradebooksCommand opens a fixed page without parameters. ClassDataSyncCommand reads four
 * text flags into fields and sends the non-empty ones as parameters. Both make() functions run
 * finishConstruction before handing the command out.
 */
#include "vexolib/api/BrowserOnlyCommand.h"

#include <algorithm>

#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/status.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/platform_net.h"
#include "vexolib/platform/strutil.h"

namespace vexo {

namespace {

// Accepts ASCII letters, digits, dots, hyphens and underscores. Empty hosts never get here because
// splitPrefix refuses them.
bool isPlainHostName(const std::string& host) {
  for (const char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!plain) {
      return false;
    }
  }
  return true;
}

// The parts of a service prefix: letters, "://", a host (no "/" or ":"), and an optional
// ":" with digits; the rest is left over.
struct PrefixParts {
  std::string scheme;
  std::string host;
  std::string port;  // with its ":", or empty
};

bool splitPrefix(const std::string& prefix, PrefixParts& parts) {
  std::size_t schemeEnd = 0;
  while (schemeEnd < prefix.size() && ((prefix[schemeEnd] >= 'a' && prefix[schemeEnd] <= 'z') ||
                                       (prefix[schemeEnd] >= 'A' && prefix[schemeEnd] <= 'Z'))) {
    ++schemeEnd;
  }
  if (schemeEnd == 0 || prefix.compare(schemeEnd, 3, "://") != 0) {
    return false;
  }
  const std::size_t hostStart = schemeEnd + 3;
  // find_first_of returns npos when neither '/' nor ':' follows, and min turns that into the
  // string's end.
  const std::size_t hostEnd = std::min(prefix.find_first_of("/:", hostStart), prefix.size());
  if (hostEnd == hostStart) {
    return false;
  }
  std::size_t portEnd = hostEnd + 1;
  while (portEnd < prefix.size() && prefix[portEnd] >= '0' && prefix[portEnd] <= '9') {
    ++portEnd;
  }
  parts.scheme = prefix.substr(0, schemeEnd);
  parts.host = prefix.substr(hostStart, hostEnd - hostStart);
  // A port is kept only with its ':' and at least one digit.
  const bool port = hostEnd < prefix.size() && prefix[hostEnd] == ':' && portEnd > hostEnd + 1;
  parts.port = port ? prefix.substr(hostEnd, portEnd - hostEnd) : std::string();
  return true;
}

}  // namespace

BrowserOnlyCommand::~BrowserOnlyCommand() = default;

// params is taken by value, so merging never changes the caller's map. The address is rebuilt from
// the checked parts rather than copied from the prefix.
std::string BrowserOnlyCommand::pageAddress(const std::string& pagePath,
                                            std::map<std::string, std::string> params) const {
  const std::string prefix = platform::getUrlPrefix();
  PrefixParts parts;
  // The address reaches the desktop's launcher, which opens other schemes and local files
  // just as readily: only web addresses of a plain host go out.
  if (!splitPrefix(prefix, parts) || !isPlainHostName(parts.host)) {
    throw VexoException(status::generalFailure, "URL prefix formed incorrectly: '" + prefix + "'");
  }
  const std::string scheme = strutil::toLowercase(parts.scheme);
  if (scheme != "http" && scheme != "https") {
    throw VexoException(status::generalFailure, "URL prefix formed incorrectly: '" + prefix + "'");
  }
  std::string address = parts.scheme + "://" + parts.host + parts.port;
  address += pagePath;
  // insert does not overwrite, so on a shared key the caller's value wins over the client's pair.
  for (const auto& pair : getAdditionalClientNameValuePairs()) {
    params.insert(pair);
  }
  char separator = '?';
  // The map keeps keys sorted, so pairs appear in key order. The first pair gets '?' and the rest
  // get '&'.
  for (const auto& pair : params) {
    address += separator;
    address += strutil::percentEncode(pair.first, strutil::browserPageMarks) + "=" +
               strutil::percentEncode(pair.second, strutil::browserPageMarks);
    separator = '&';
  }
  return address;
}

void BrowserOnlyCommand::browserOnlyOperation(const std::string& pagePath,
                                              std::map<std::string, std::string> params) {
  platform::trace("browserOnlyOperation.");
  platform::openBrowser(pageAddress(pagePath, std::move(params)));
}

std::shared_ptr<OpenGradebooksCommand> OpenGradebooksCommand::make() {
  std::shared_ptr<OpenGradebooksCommand> command(new OpenGradebooksCommand());
  command->finishConstruction();
  return command;
}

void OpenGradebooksCommand::execute() {
  platform::trace("Opening gradebooks.");
  browserOnlyOperation("/login/Gradebooks.page", {});
}

std::shared_ptr<ClassDataSyncCommand> ClassDataSyncCommand::make() {
  std::shared_ptr<ClassDataSyncCommand> command(new ClassDataSyncCommand());
  command->finishConstruction();
  return command;
}

// classid starts as "*" unless -classid sets it.
void ClassDataSyncCommand::baseInit() {
  BrowserOnlyCommand::baseInit();
  classid = "*";
}

Command::Args::const_iterator ClassDataSyncCommand::processArgAt(const Args& args,
                                                                 Args::const_iterator at) {
  struct TextFlag {
    const char* flag;
    std::string ClassDataSyncCommand::*field;
    const char* missing;
  };
  // Each entry ties a flag to the member it fills and to the message valueAfter uses when no value
  // follows.
  static const TextFlag textFlags[] = {
      {"-classid", &ClassDataSyncCommand::classid, "'-classid' arg missing class ID"},
      {"-schoolid", &ClassDataSyncCommand::schoolid, "'-schoolid' arg missing school ID"},
      {"-fileext", &ClassDataSyncCommand::fileext, "'-fileext' arg missing file extension"},
      {"-mimetype", &ClassDataSyncCommand::mimetype, "'-mimetype' arg missing mime type"},
  };
  // Flags match without regard to case.
  const std::string flag = strutil::toLowercase(*at);
  for (const TextFlag& f : textFlags) {
    if (flag == f.flag) {
      this->*f.field = valueAfter(args, at, f.missing);
      // Skips both the flag and its value.
      return at + 2;
    }
  }
  return BrowserOnlyCommand::processArgAt(args, at);
}

void ClassDataSyncCommand::execute() {
  platform::trace("Executing class data sync.");
  // Since classid defaults to "*", this fires only when -classid set it to empty.
  if (!schoolid.empty() && classid.empty()) {
    throw VexoException(status::schoolWithoutClass, "School ID without class ID");
  }
  std::map<std::string, std::string> params;
  const std::pair<const char*, const std::string*> fields[] = {
      {"classid", &classid}, {"schoolid", &schoolid}, {"fileext", &fileext},
      {"mimetype", &mimetype}};
  // Only non-empty fields become parameters.
  for (const auto& field : fields) {
    if (!field.second->empty()) {
      params[field.first] = *field.second;
    }
  }
  browserOnlyOperation("/login/ClassDataSync.page", params);
}

}  // namespace vexo
