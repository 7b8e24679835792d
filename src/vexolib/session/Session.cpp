/*
 * Implements the client's session with the service: it picks a connection variant and fills the
 * client attributes at construction, opens and closes a transport, sends operations as name-value
 * sets, logs in and reads the login answer, and runs account operations. A DSRequest writes its
 * values under "req.0." into an NVPSet. transferNVPs splits them into passes that fit the
 * transport's post budget and merges every answer into one response set, from which the request
 * reads its results under "resp.0.". Server operations need connect first, and most also need a
 * successful login. The sidestep cache and its enabled flag live at namespace scope, so every
 * Session in the process shares them; they let a repeated core-group or period setting skip the
 * server.
 */
#include "vexolib/session/Session.h"

#include <algorithm>
#include <stdexcept>

#include "vexolib/session/DSRequest.h"
#include "vexolib/session/NVPResponseProcessor.h"
#include "vexolib/platform/VexoException.h"
#include "vexolib/transport/curl_shared.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/platform_net.h"
#include "vexolib/platform/strutil.h"
#include "vexolib/platform/version.h"
#include "vexolib/platform/status.h"

namespace vexo {

namespace {

// A string value costs a flat allowance of the post budget, whatever its length.
const std::uint64_t stringValueCost = 64;

// The sidestep cache: the last values the server accepted; none after a clear.
bool sidesteppingEnabled = false;
// Each optional holds the last value the server accepted for its setting while sidestepping was
// on. The core-group pair never holds values at the same time.
boost::optional<std::string> sidestepEffectiveClassidPeriod;
boost::optional<std::string> sidestepCoreGroupAlias;
boost::optional<std::string> sidestepCoreGroupEntid;

// A value list in a trace shows at most this much: an answer may hold megabytes of text, and
// a trace line is built whole in memory (and copied into the log table).
const std::size_t traceListLimit = 64 * 1024;

// Values as "name=value" lines, secrets masked, until the limit is reached.
struct TraceList {
  // Grows until add reports full; the cut happens between entries, never inside one.
  std::string text;
  // Counts every entry appended, including the one that carried the text past the limit.
  std::size_t shown = 0;

  // False once full.
  bool add(const std::string& name, const std::string& value) {
    // The entry is appended before the size check, so the text may exceed the limit by the length
    // of the last entry.
    text += name + "=" + filterSensitiveNVPValueForLogging(name, value) + "\n";
    ++shown;
    return text.size() < traceListLimit;
  }
  // With total 10 and shown 3, this appends "... and 7 more". The text is moved out, so call this
  // once per list.
  std::string end(std::size_t total) {
    if (shown < total) {
      text += "... and " + std::to_string(total - shown) + " more\n";
    }
    return std::move(text);
  }
};

// Each caller takes the names from the same set (its names, or those it contains), so every lookup
// finds a value.
std::string listForTrace(const NVPSet& set, const std::vector<std::string>& names) {
  TraceList list;
  for (const std::string& name : names) {
    if (!list.add(name, set.getNVP(name)->valueAsString())) {
      break;
    }
  }
  return list.end(names.size());
}

std::string listForTrace(const NVPSet& set) {
  TraceList list;
  // Hands add's answer, false once full, back to forEachValue for each value.
  set.forEachValue(
      [&list](const std::string& name, const std::string& value) { return list.add(name, value); });
  return list.end(set.size());
}

}  // namespace

// The sync type strings compared against SyncDesc::syncType.
const char Session::LOAD_FROM_SERVER[] = "loadFromServer";
const char Session::SAVE_TO_SERVER[] = "saveToServer";
const char Session::DIRECT_GET[] = "directGet";
const char Session::DIRECT_PUT[] = "directPut";

// ---- File-scope services -----------------------------------------------------------------

std::string filterSensitiveNVPValueForLogging(const std::string& name, const std::string& value) {
  // Only the name's suffix decides; the value's content is never inspected.
  if (strutil::endsWith(name, ".password")) {
    return "********";
  }
  if (strutil::endsWith(name, ".authToken")) {
    // substr clamps to the value's length, so a 10-character token shows all 10 characters
    // followed by the 16 asterisks.
    return value.substr(0, 16) + "****************";
  }
  return value;
}

std::string getCachedOSVersion() {
  // A function-local static is initialised once, on the first call, even if several threads make
  // that call at the same time.
  static const std::string version = platform::getOSVersionString();
  return version;
}

// Clears the values only. The enabled flag keeps its setting until the next connect reads the
// option again.
void clearSidestepValues() {
  sidestepEffectiveClassidPeriod = boost::none;
  sidestepCoreGroupAlias = boost::none;
  sidestepCoreGroupEntid = boost::none;
}

bool isSidesteppingEnabled() {
  return sidesteppingEnabled;
}

// ---- Construction and connection ---------------------------------------------------------

Session::Session() {
  // The platform's list; the first entry is used until chooseConnectionVariant picks another.
  connectionVariants = platform::identifyConnectionVariants();
  if (connectionVariants.empty()) {
    throw std::runtime_error("No valid connection variants.");
  }
  connectionDef.proxyDef = connectionVariants.front().proxyDef;
  transferLib = connectionVariants.front().transferLib;
  // These travel with every request, because sendRequest receives clientAttributes.
  // setClientAttribute can overwrite any of them.
  clientAttributes["vexoMajorVersion"] = "2";
  clientAttributes["vexoMinorVersion"] = "5";
  clientAttributes["vexoMicroVersion"] = "72";
  clientAttributes["vexoVersion"] = frameworkVersion;
  clientAttributes["vexoPlatform"] = "macmacho";
  clientAttributes["vexoDataFormatVersion"] = dataFormatVersion;
  clientAttributes["clientPlatform"] = "macmacho";
  clientAttributes["clientOS"] = getCachedOSVersion();
  clientAttributes["setFileTimeSupported"] = "true";
  // Named from the library chosen here; chooseConnectionVariant changes transferLib but leaves
  // this attribute as it is.
  clientAttributes["transferLib"] = getTransferLibName(transferLib);
}

Session::~Session() = default;

int Session::getConnectionVariantCount() const {
  return static_cast<int>(connectionVariants.size());
}

void Session::chooseConnectionVariant(int index) {
  if (index < 0 || index >= getConnectionVariantCount()) {
    throw std::logic_error("Invalid connection variant index.");
  }
  const ConnectionVariantInfo& variant = connectionVariants[static_cast<std::size_t>(index)];
  // In place: a live transport holds a reference to connectionDef.
  connectionDef.proxyDef = variant.proxyDef;
  // The library is read only by the next connect, when makeTransceiver builds the transport.
  transferLib = variant.transferLib;
}

void Session::connect(const std::string& url) {
  platform::trace(std::string("version: ") + frameworkVersion);
  platform::trace("connect");
  const std::string prefix = platform::getUrlPrefix();
  // The prefix is traced only when it differs from the built-in one.
  if (prefix != curlshared::builtInUrlPrefix()) {
    platform::trace("URL Prefix: " + prefix);
  }
  platform::trace("Program path: " + platform::getProgramPath());
  // Read at every connect and shared by the whole process, so the last connecting session sets it
  // for all.
  sidesteppingEnabled = platform::getBoolConfigOption("ssenabled", false);
  // Assigning drops any previous transport. The new one is built from the library and
  // connectionDef chosen at this moment.
  transceiver = Transceiver::makeTransceiver(transferLib, connectionDef, url, getClientAppName());
  if (!transceiver->connect()) {
    const std::string cause = transceiver->getFailureCause();
    // Dropped before the throw, so isConnected reports false after a failed connect.
    transceiver.reset();
    throw VexoException(status::connectionFailed,
                        "Failed to connect to " + url + (cause.empty() ? "" : " (" + cause + ")"));
  }
  platform::trace("exit connect");
}

void Session::disconnect() {
  platform::trace("disconnect");
  // Cleared before the connection check, so even a call that throws "Not connected" empties the
  // cache.
  clearSidestepValues();
  if (!transceiver) {
    throw std::logic_error("Not connected");
  }
  const bool disconnected = transceiver->disconnect();
  // The transport is dropped and temporary data deleted whether or not its disconnect succeeded;
  // only afterwards is a failure reported.
  transceiver.reset();
  platform::deleteRemainingTemporaryData();
  if (!disconnected) {
    throw VexoException(status::generalFailure, "Failed to disconnect.");
  }
  platform::trace("exit disconnect");
}

bool Session::isConnected() const {
  return static_cast<bool>(transceiver);
}

void Session::setTimeoutSeconds(int seconds) const {
  platform::trace("setTimeoutSeconds");
  // Throws VexoException 103 when there is no transport.
  requireConnected();
  transceiver->setTimeoutSeconds(seconds);
  platform::trace("end setTimeoutSeconds");
}

Transceiver& Session::accessTransceiver() {
  if (!transceiver) {
    throw VexoException(status::generalFailure, "Transceiver when not set.");
  }
  return *transceiver;
}

void Session::requireConnected() const {
  if (!transceiver) {
    throw VexoException(status::generalFailure, "Not connected.");
  }
}

// The connection is checked first, so a disconnected session reports "Not connected." rather than
// the given message.
void Session::requireLoggedIn(const char* message) const {
  requireConnected();
  if (!loggedIn) {
    throw VexoException(status::generalFailure, message);
  }
}

// ---- Client attributes and small operations ----------------------------------------------

void Session::setClientAttribute(const std::string& name, const std::string& value) {
  platform::trace("setClientAttribute: " + name + " = " + value);
  // Replaces any earlier value, including the defaults set by the constructor.
  clientAttributes[name] = value;
}

boost::optional<std::string> Session::getClientAttribute(const std::string& name) const {
  const auto it = clientAttributes.find(name);
  if (it == clientAttributes.end()) {
    return boost::none;
  }
  return it->second;
}

std::string Session::getClientAppName() const {
  return getClientAttribute("client").value_or("");
}

void Session::logOperationAttemptInfo(const std::string& text) {
  // Accumulates for the life of the session; nothing here clears it.
  operationAttemptInfo += text;
}

void Session::logMessage(bool isError, const std::string& subcategory,
                         const std::string& message) {
  platform::trace("logMessage");
  requireConnected();
  // Needs a connection but no login. The answer is discarded; a failure arrives as an exception
  // from sendSingleOperation.
  sendSingleOperation({{"req.0.type", "logMessage"},
                       {"req.0.isError", strutil::fromBool(isError)},
                       {"req.0.subcategory", subcategory},
                       {"req.0.message", message}});
  platform::trace("exit logMessage");
}

NVPSet Session::sendSingleOperation(const RequestValues& values) {
  Transceiver& transport = accessTransceiver();
  // Values are set directly on the transport and go out in one POST, without the pass splitting of
  // transferNVPs.
  transport.setStringValue("req.count", "1");
  for (const auto& value : values) {
    transport.setStringValue(value.first, value.second);
  }
  NVPResponseProcessor processor;
  const int status = transport.sendRequest(clientAttributes, processor);
  if (status != 200) {
    throw VexoException(status::httpStatusNot200, "HTTP result: " + transport.describeStatus(status));
  }
  // A missing retcode reads as "", which is not "ok" and so also throws.
  const std::string retcode = processor.responseNVPs.getString("resp.0.retcode", "");
  if (retcode != "ok") {
    throw VexoException(getRetCodeForString(retcode), "returnCode = '" + retcode + "'");
  }
  return std::move(processor.responseNVPs);
}

// ---- Request passes ----------------------------------------------------------------------

int Session::transferNVPs(Transceiver& transport,
                          const std::map<std::string, std::string>& attributes,
                          const NVPSet& request, NVPSet& response) {
  platform::trace("transferNVPs");
  // The budget for one pass. Each value's cost is counted against it below.
  const std::uint64_t maxPost = transport.getMaxRecommendedPostSize();
  // The order of these names fixes both the order of sending and where the passes split.
  const std::vector<std::string> names = request.getNVPNames();
  if (platform::isTracingEnabled()) {
    platform::trace("transferNVPs - list being sent:");
    platform::trace(listForTrace(request, names));
  }
  // Index of the first unsent name; it carries over from one pass to the next.
  std::size_t next = 0;
  for (int pass = 1;; ++pass) {
    std::uint64_t used = 0;
    bool placed = false;
    while (next < names.size()) {
      const std::string& name = names[next];
      const std::shared_ptr<NVP> nvp = request.getNVP(name);
      const bool isString = nvp->type == NVP::STRING;
      const std::uint64_t size = isString ? 0 : nvp->getChunkSize();
      // A string costs the flat allowance whatever its length; a chunk costs its chunk size.
      const std::uint64_t cost = isString ? stringValueCost : size;
      // The comparison is strict, and maxPost > used guards the unsigned subtraction. With a
      // budget of 200, three strings fit (64, 128, 192 used), but the fourth does not, since 8 is
      // not over 64.
      const bool fits = maxPost > used && maxPost - used > cost;
      // A pass closes at the first value that does not fit, provided it already holds something.
      if (!fits && placed) {
        break;
      }
      // A value over the whole budget would never fit: it goes alone rather than never.
      if (!fits) {
        platform::trace("transferNVPs: " + name + " exceeds the post budget; sent alone");
      }
      if (isString) {
        transport.setStringValue(name, nvp->getString());
      } else {
        const std::string path = nvp->getChunkFileTempPath();
        // The whole chunk file is sent: offset 0, with its size given both as the length to send
        // and as the total.
        transport.setFileValue(name, platform::getFileNameFromPath(path), path, 0,
                               static_cast<long>(size), static_cast<long>(size));
      }
      used += cost;
      placed = true;
      ++next;
      // An oversize value ends its pass at once, so it travels alone.
      if (!fits) {
        break;
      }
    }
    const bool more = next < names.size();
    if (more) {
      // Set on every pass but the last, so the server knows to wait for further passes.
      transport.setStringValue("req.hasMoreData", "true");
    }
    // Listed only for requests that needed several passes. The filter keeps request names only,
    // dropping values such as req.hasMoreData.
    if (platform::isTracingEnabled() && (more || pass > 1)) {
      std::vector<std::string> sent;
      for (const std::string& name : transport.getNamesOfValuesBeingSent()) {
        if (request.contains(name)) {
          sent.push_back(name);
        }
      }
      platform::trace("Pass " + std::to_string(pass) + " - NVPs being sent:");
      platform::trace(listForTrace(request, sent));
    }
    NVPResponseProcessor processor;
    // The passes of one request share one cap on the answer's text.
    processor.textLimit = NVPResponseProcessor::maxAnswerText -
                          std::min(NVPResponseProcessor::maxAnswerText, response.textBytes());
    const int status = transport.sendRequest(attributes, processor);
    if (status != 200) {
      platform::trace("Received non-200 HTTP status code:" + std::to_string(status));
      // Returns at once: answers from earlier passes stay merged in response, and later values are
      // never sent.
      return status;
    }
    if (platform::isTracingEnabled()) {
      platform::trace("NVPs received in pass " + std::to_string(pass) + ":");
      platform::trace(listForTrace(processor.responseNVPs));
    }
    // Chunks are shared, not copied: a chunk's file lives as long as its last holder, so a
    // large answer stays one copy on disk.
    response.merge(std::move(processor.responseNVPs));
    if (!more) {
      break;
    }
  }
  // Read only for the trace; an empty or missing value shows as "(none)".
  const std::string marker = response.getString("sessionMarker", "");
  platform::trace("session marker: " + (marker.empty() ? std::string("(none)") : marker));
  const std::string serverTime = response.getString("serverTime", "");
  platform::trace("server time: " + (serverTime.empty() ? std::string("(none)") : serverTime));
  platform::trace("exit transferNVPs");
  return 200;
}

void Session::exchange(DSRequest& request, NVPSet& response) {
  NVPSet requestSet;
  // Placed in the set itself, so it is sent through the passes along with the request's values.
  requestSet.setInteger("req.count", 1);
  request.setRequestNVPs(requestSet, "req.0.");
  Transceiver& transport = accessTransceiver();
  const int status = transferNVPs(transport, clientAttributes, requestSet, response);
  if (status != 200) {
    throw VexoException(status::httpStatusNot200,
                        "HTTP result code: " + transport.describeStatus(status));
  }
  // The request reads its answer only after every pass returned 200.
  request.processResponseNVPs(response, "resp.0.");
}

void Session::exchangeChecked(DSRequest& request, NVPSet& response) {
  exchange(request, response);
  // Any nonzero code from the request becomes an exception carrying the request's own code and
  // text.
  if (request.getRetCode() != 0) {
    throw VexoException(request.getRetCode(), request.getRetCodeString());
  }
}

// ---- Login and account operations --------------------------------------------------------

int Session::loginUsingPassword(const std::string& name, const std::string& password) {
  platform::trace("loginUsingPassword");
  // Cleared before the connection check, so even a failing call empties the cache.
  clearSidestepValues();
  requireConnected();
  // An exception from this logout propagates, and the login request is then not sent.
  if (loggedIn) {
    logout();
  }
  LoginUsingPasswordRequest request(*this, name, password);
  // A nonzero code leaves the session marked logged out, and the login answer is not read.
  const int code = runLogin(request);
  platform::trace("exit loginUsingPassword");
  return code;
}

int Session::loginUsingAuthToken(const std::string& authToken) {
  platform::trace("loginUsingAuthToken");
  clearSidestepValues();
  requireConnected();
  if (loggedIn) {
    logout();
  }
  LoginUsingAuthTokenRequest request(*this, authToken);
  const int code = runLogin(request);
  platform::trace("exit loginUsingAuthToken");
  return code;
}

int Session::runLogin(DSRequest& request) {
  NVPSet response;
  exchange(request, response);
  const int code = request.getRetCode();
  if (code == 0) {
    readLoginResponseNVPs(response);
    loggedIn = true;
  }
  return code;
}

void Session::readLoginResponseNVPs(const NVPSet& response) {
  platform::trace("readLoginResponseNVPs");
  // Every key is read under "resp.0."; flag falls back to false when the text is missing.
  const auto text = [&response](const char* key, const std::string& defaultValue) {
    return response.getString(std::string("resp.0.") + key, defaultValue);
  };
  const auto flag = [&text](const char* key) { return strutil::toBool(text(key, ""), false); };
  screenName = text("screenName", "");
  // Defaults to the screen name just read.
  viewAsScreenName = text("viewAsScreenName", screenName);
  superUser = flag("isSuperUser");
  superViewerOnly = flag("isSuperViewerOnly");
  const std::string superViewerText = text("isSuperViewer", "");
  // With no isSuperViewer in the answer and isSuperUser "true", this gives true; an explicit
  // "false" gives false even for a super user.
  superViewer = superViewerText.empty() ? (superUser || superViewerOnly)
                                        : strutil::toBool(superViewerText, false);
  coreGroupAlias = text("coreGroupAlias", "");
  coreGroupTitle = text("coreGroupTitle", "");
  serverWantsClientSideLogs = flag("serverWantsClientSideLogs");
  // The login answer decides whether the platform's log table is kept.
  if (serverWantsClientSideLogs) {
    platform::enableLogTable();
  } else {
    platform::disableLogTable();
  }
  clientUpgradeNeeded = flag("isClientUpgradeNeeded");
  clientUpgradeVersion = text("clientUpgradeVersion", "");
  clientUpgradeRemoteKey = text("clientUpgradeRemoteKey", "");
  clientUpgradeInstallString = text("clientUpgradeInstallString", "");
  clientUpgradeIsPatch = flag("clientUpgradeIsPatch");
  platform::trace("exiting readLoginResponseNVPs");
}

int Session::loginStatus() const {
  if (!transceiver) {
    return status::notConnected;
  }
  // 0 means connected and logged in, which lets callers test the result with an if-initialiser.
  return loggedIn ? 0 : status::noConnectionOrLogin;
}

int Session::logout() {
  platform::trace("logout");
  clearSidestepValues();
  // A nonzero status is returned without sending a request.
  if (const int code = loginStatus()) {
    return code;
  }
  LogoutRequest request(*this);
  NVPSet response;
  exchange(request, response);
  // Set only after the exchange returns, whatever code the server gave. If the exchange throws,
  // the flag keeps its earlier value.
  loggedIn = false;
  platform::trace("exit logout");
  return request.getRetCode();
}

int Session::touchSession() {
  platform::trace("touchSession");
  if (const int code = loginStatus()) {
    return code;
  }
  TouchSessionRequest request(*this);
  NVPSet response;
  exchange(request, response);
  // The login flag changes only when the answer states it.
  if (request.isLoggedIn) {
    loggedIn = *request.isLoggedIn;
  }
  platform::trace("exit touchSession");
  return request.getRetCode();
}

std::string Session::obtainAuthToken(const std::string& forStationType) {
  platform::trace("obtainAuthToken");
  // Throws VexoException 103 when not connected or not logged in.
  requireLoggedIn("Must be logged in to obtain auth token");
  ObtainAuthTokenRequest request(*this, forStationType);
  NVPSet response;
  exchangeChecked(request, response);
  platform::trace("exit obtainAuthToken");
  return request.authToken;
}

int Session::getClientGeneralUpgradeInfo(std::string& remoteKey, std::string& installString) {
  platform::trace("getClientGeneralUpgradeInfo");
  requireLoggedIn("Must be logged in");
  RetrieveClientGeneralUpgradeInfoRequest request(*this);
  NVPSet response;
  // The code is not checked here: the output strings are assigned whatever the server answered,
  // and the code is returned.
  exchange(request, response);
  remoteKey = request.remoteKey;
  installString = request.installString;
  platform::trace("exit getClientGeneralUpgradeInfo");
  return request.getRetCode();
}

int Session::setCoreGroup(const std::string& entid, const std::string& alias) {
  platform::trace("setCoreGroup");
  requireLoggedIn("Must be logged in.");
  SetCoreGroupRequest request(*this, entid, alias);
  NVPSet response;
  try {
    exchangeChecked(request, response);
  } catch (...) {
    // Whatever the server made of it, the cached group can no longer be trusted.
    sidestepCoreGroupAlias = boost::none;
    sidestepCoreGroupEntid = boost::none;
    throw;
  }
  // Only the fields present in the answer replace the values stored at login.
  if (request.newCoreGroupAlias) {
    coreGroupAlias = *request.newCoreGroupAlias;
  }
  if (request.newCoreGroupTitle) {
    coreGroupTitle = *request.newCoreGroupTitle;
  }
  // Only a change the server accepted is remembered, and by the key it was made with: the
  // other key's value no longer names the current group.
  if (sidesteppingEnabled) {
    // A non-empty entid wins, even when an alias was also given.
    if (!entid.empty()) {
      sidestepCoreGroupEntid = entid;
      sidestepCoreGroupAlias = boost::none;
    } else {
      sidestepCoreGroupAlias = alias;
      sidestepCoreGroupEntid = boost::none;
    }
  }
  platform::trace("exit setCoreGroup");
  return 0;
}

int Session::setCoreGroupUsingAlias(const std::string& alias) {
  platform::trace("setCoreGroupUsingAlias");
  // A cache match returns before any connection or login check. Logins, logout and disconnect
  // empty the cache.
  if (sidesteppingEnabled && sidestepCoreGroupAlias && *sidestepCoreGroupAlias == alias) {
    platform::trace("(exit setCoreGroupUsingAlias via sidestep)");
    return 0;
  }
  // An empty entid makes setCoreGroup cache the alias.
  const int code = setCoreGroup("", alias);
  platform::trace("exit setCoreGroupUsingAlias");
  return code;
}

int Session::setCoreGroupUsingEntid(const std::string& entid) {
  platform::trace("setCoreGroupUsingEntid");
  if (sidesteppingEnabled && sidestepCoreGroupEntid && *sidestepCoreGroupEntid == entid) {
    platform::trace("exit setCoreGroupUsingEntid via sidestep");
    return 0;
  }
  const int code = setCoreGroup(entid, "");
  platform::trace("exit setCoreGroupUsingEntid");
  return code;
}

// ---- The effective class-id period -------------------------------------------------------

void Session::setEffectiveClassidPeriod(const std::string& period) {
  platform::trace("setEffectiveClassidPeriod");
  // Checked before the login check, so a cached match needs no login.
  if (sidesteppingEnabled && sidestepEffectiveClassidPeriod &&
      *sidestepEffectiveClassidPeriod == period) {
    platform::trace("exit setEffectiveClassidPeriod via sidestep");
    return;
  }
  requireLoggedIn("Must be logged in to set effective classid period");
  SetEffectiveClassidPeriodRequest request(*this, period);
  NVPSet response;
  try {
    exchangeChecked(request, response);
  } catch (...) {
    // Only the period is forgotten here; the core-group values stay as they were.
    sidestepEffectiveClassidPeriod = boost::none;
    throw;
  }
  if (sidesteppingEnabled) {
    // Cached only while sidestepping is on, so the value stays none when it is off.
    sidestepEffectiveClassidPeriod = period;
  }
  platform::trace("exit setEffectiveClassidPeriod");
}

std::string Session::getEffectiveClassidPeriod() {
  platform::trace("getEffectiveClassidPeriod");
  requireLoggedIn("Must be logged in to set effective classid period");
  GetEffectiveClassidPeriodRequest request(*this);
  NVPSet response;
  exchangeChecked(request, response);
  platform::trace("exit getEffectiveClassidPeriod");
  // The period the request read from the answer under "resp.0.".
  return request.effectiveClassIdPeriod;
}

}  // namespace vexo
