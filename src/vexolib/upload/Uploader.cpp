/*
 * Uploads the compressed copies of a set of files through the session's transceiver, split into
 * chunks that together stay within 8 MiB each. attempt first plans every chunk, then for each one
 * fills the transceiver's fields and sends it; the transceiver hands the answer back through
 * UploadResponseProcessor to processResponseData, which leaves it in lastResult. chunkIndex,
 * uploadBatchEntid and lastResult are shared by these steps. The first chunk's answer fixes the
 * batch, and every later answer and result page must name the same one. A successful result may
 * get hand-off parameters and may then be completed in-process by following the service's pages.
 */
#include "vexolib/upload/Uploader.h"

#include <algorithm>

#include "vexolib/session/Session.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/strutil.h"
#include "vexolib/platform/trace_mask.h"
#include "vexolib/platform/version.h"
#include "vexolib/platform/status.h"
#include "vexolib/transport/url_reading.h"

namespace vexo {

namespace {

// 8 * 1024 * 1024 bytes; the lengths of one chunk, summed over all files, never exceed it.
const long maxFileBytesSentPerChunk = 8388608;
// The upper limit of an answer's text in an error message.
const std::string::size_type maxErrorTextLength = 4096;

// Shared by every Uploader in the process; cleared at the end of each attempt and set again only
// when the in-process completion ran.
bool lastUploadWasLightweight = false;

// File numbers inside field names have at least two digits.
std::string fileFieldPrefix(std::size_t index) {
  // For example, index 3 gives "file03", 12 gives "file12" and 123 gives "file123".
  std::string number = std::to_string(index);
  if (number.size() < 2) {
    number.insert(0, 2 - number.size(), '0');
  }
  return "file" + number;
}

// The process-wide page reader, stopped on every way out once started.
class UrlReaderScope {
 public:
  // Remembers whether the start succeeded, so the destructor stops only a reader this object
  // started.
  UrlReaderScope() : started_(platform::startUrlReader()) {}
  ~UrlReaderScope() {
    if (started_) {
      platform::stopUrlReader();
    }
  }
  UrlReaderScope(const UrlReaderScope&) = delete;
  UrlReaderScope& operator=(const UrlReaderScope&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

UploadResult uploadError(int code, const std::string& text) {
  return UploadResult::makeError(VexoException(code, text));
}

}  // namespace

namespace uploaddetail {

boost::optional<std::string> extractMarkedValue(const std::string& marker,
                                                std::string_view text) {
  const std::string key = marker + ":";
  const std::string_view::size_type found = text.find(key);
  if (found == std::string_view::npos) {
    return boost::none;
  }
  const std::string_view::size_type start = found + key.size();
  const std::string_view::size_type end = text.find_first_of(" \t\r\n", start);
  if (end == std::string_view::npos) {
    return boost::none;
  }
  return std::string(text.substr(start, end - start));
}

boost::optional<std::string> findBatchEntid(std::string_view text) {
  static const std::string_view key = "uploadBatchEntid=";
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The search resumes one past each hit, so "uploadBatchEntid=abc uploadBatchEntid=42" skips the
  // first hit, which has no digits, and gives "42".
  for (std::string_view::size_type at = text.find(key); at != std::string_view::npos;
       at = text.find(key, at + 1)) {
    const std::string_view::size_type start = at + key.size();
    std::string_view::size_type end = start;
    while (end < text.size() && isDigit(text[end])) {
      ++end;
    }
    if (end > start) {
      return std::string(text.substr(start, end - start));
    }
  }
  return boost::none;
}

std::string uploadResultToAttemptLogString(const UploadResult& result) {
  if (result.isValue()) {
    return ": succeeded";
  }
  return ": failed(" + static_cast<std::string>(result.getError()) + ")";
}

bool shouldSimulateBrowser(const std::string& url,
                           const std::map<std::string, std::string>& options) {
  bool lightweight = false;
  // A configured "lwupload" wins even when it is false, so the upload option is read only when the
  // configuration has no entry; unreadable text counts as false.
  if (const boost::optional<std::string> configured = platform::lookupConfigOption("lwupload")) {
    lightweight = strutil::toBool(*configured, false);
  } else {
    const auto it = options.find("lightweight");
    lightweight = it != options.end() && strutil::toBool(it->second, false);
  }
  // The flag counts only after "&", so a page whose first query parameter is "srubs=true" is not
  // completed in-process.
  return lightweight && url.find("&srubs=true") != std::string::npos;
}

std::map<std::string, std::string> getMarkedValues(std::string_view text) {
  std::map<std::string, std::string> values;
  const std::string_view::size_type marker = text.find("uplmk[");
  if (marker == std::string_view::npos) {
    return values;
  }
  // 6 is the length of "uplmk[".
  const std::string_view::size_type start = marker + 6;
  const std::string_view::size_type end = text.find_first_of("]\r\n", start);
  // The block must close on the line where it opens; a CR or LF first gives no values at all.
  if (end == std::string_view::npos || text[end] != ']') {
    return values;
  }
  const std::string block(text.substr(start, end - start));
  std::string::size_type pos = 0;
  // Reads "key:value;" pairs, stripping both sides before the value is decoded. A trailing pair
  // without ";" is dropped, and a repeated key keeps its last value.
  for (;;) {
    const std::string::size_type colon = block.find(':', pos);
    if (colon == std::string::npos) {
      break;
    }
    const std::string::size_type semicolon = block.find(';', colon + 1);
    if (semicolon == std::string::npos) {
      break;
    }
    const std::string key = strutil::strip(block.substr(pos, colon - pos));
    const std::string valueText = strutil::strip(block.substr(colon + 1, semicolon - colon - 1));
    const std::vector<unsigned char> value = strutil::decodeBase64String(valueText);
    values[key] = std::string(value.begin(), value.end());
    pos = semicolon + 1;
  }
  return values;
}

}  // namespace uploaddetail

// The transceiver is taken from the session here, once, and kept by reference for every chunk.
Uploader::Uploader(Session& session, std::vector<std::shared_ptr<FileInfo>> files,
                   const std::map<std::string, std::string>& options)
    : session(session),
      transceiver(session.accessTransceiver()),
      files(std::move(files)),
      options(options) {}

Uploader::~Uploader() = default;

long Uploader::getMaxFileBytesSentPerChunk() const { return maxFileBytesSentPerChunk; }

void Uploader::calcChunkAllocations() {
  const long limit = getMaxFileBytesSentPerChunk();
  long remaining = 0;
  for (const std::shared_ptr<FileInfo>& file : files) {
    remaining += static_cast<long>(file->compressedSize);
  }
  // A do-while, so at least one chunk is planned even when all compressed sizes are 0; every
  // length of that chunk is then 0.
  do {
    auto chunk = std::make_shared<ChunkAllocation>();
    const ChunkAllocation* previous =
        chunkAllocations.empty() ? nullptr : chunkAllocations.back().get();
    long used = 0;
    for (std::size_t j = 0; j < files.size(); ++j) {
      // Each file resumes where the previous chunk stopped. With an 8 MiB limit and files of 5 and
      // 6 MiB, chunk 0 takes 5 + 3 MiB, leaving 3; chunk 1 takes 0 of the first file from offset 5
      // MiB and 3 MiB of the second from offset 3 MiB.
      const long offset = previous ? previous->offsets[j] + previous->lengths[j] : 0;
      const long left = static_cast<long>(files[j]->compressedSize) - offset;
      const long length = std::min(limit - used, left);
      chunk->offsets.push_back(offset);
      chunk->lengths.push_back(length);
      used += length;
    }
    chunkAllocations.push_back(chunk);
    remaining -= used;
  } while (remaining > 0);
}

int Uploader::getChunkCount() const { return static_cast<int>(chunkAllocations.size()); }

void Uploader::setFieldsInTransceiver() {
  // Needs calcChunkAllocations to have run and chunkIndex to be set.
  const ChunkAllocation& chunk = *chunkAllocations.at(static_cast<std::size_t>(chunkIndex));
  transceiver.setStringValue("vexoVersion", frameworkVersion);
  transceiver.setStringValue("dataFormatVersion", dataFormatVersion);
  transceiver.setStringValue("attemptLog", attemptLog);
  transceiver.setStringValue("chunkIndex", std::to_string(chunkIndex));
  transceiver.setStringValue("chunkCount", std::to_string(getChunkCount()));
  transceiver.setStringValue("srcCompID", srcCompID);
  transceiver.setStringValue("srcAppID", srcAppID);
  transceiver.setStringValue("srcAppVer", srcAppVer);
  // The batch is known only after chunk 0's answer, so the first chunk goes without it.
  if (chunkIndex > 0) {
    transceiver.setStringValue("uploadBatchEntid", uploadBatchEntid);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileInfo& file = *files[i];
    const std::string prefix = fileFieldPrefix(i);
    transceiver.setStringValue(prefix + "name", file.fileName);
    transceiver.setStringValue(prefix + "format", file.format);
    transceiver.setStringValue(prefix + "length", std::to_string(file.fileSize));
    // The transceiver gets the chunk's slice of the compressed temporary file, together with the
    // file's whole compressed size.
    transceiver.setFileValue(prefix + "compressed", file.fileName, file.compressedTempPath,
                             chunk.offsets[i], chunk.lengths[i],
                             static_cast<long>(file.compressedSize));
  }
}

bool Uploader::wasLastUploadLightweight() { return lastUploadWasLightweight; }

void Uploader::processResponseData(int status, const std::vector<unsigned char>& body) {
  // Any status other than 200 is an error; the body is neither read nor checked for a batch.
  if (status != 200) {
    lastResult = uploadError(status::httpStatusNot200, "Error HTTP response: " + transceiver.describeStatus(status));
    return;
  }
  // Read in place: the answer may be as long as a page may be, and is never copied whole.
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  const boost::optional<std::string> url = extractResultUrl(text);
  // An answer without a "url:" value is read as an error answer.
  if (!url) {
    lastResult = processErrorResponse(text);
    return;
  }
  lastResult = UploadResult(*url);
  checkBatchEntid(text);
}

boost::optional<std::string> Uploader::extractResultUrl(std::string_view text) const {
  return uploaddetail::extractMarkedValue("url", text);
}

boost::optional<std::string> Uploader::extractBatchEntid(std::string_view text) const {
  return uploaddetail::findBatchEntid(text);
}

void Uploader::checkBatchEntid(std::string_view text) {
  const boost::optional<std::string> batch = extractBatchEntid(text);
  if (!batch) {
    throw VexoException(status::generalFailure, "no batch");
  }
  // attempt calls this twice per chunk: first with the whole answer, then with the result page. At
  // chunk 0 the page's batch therefore replaces the answer's.
  if (chunkIndex == 0) {
    uploadBatchEntid = *batch;
  } else if (*batch != uploadBatchEntid) {
    throw VexoException(status::generalFailure,
                        "Batch changed from " + uploadBatchEntid + " to " + *batch);
  }
}

// For example, "<!-- VexoMessage:Quota full -->" gives code serviceMessage and the text "'Quota
// full '", including the space before "-->". A body with no marker, or with no closing "-->",
// keeps its first 4096 bytes under unusableUploadAnswer.
UploadResult Uploader::processErrorResponse(std::string_view body) const {
  if (body.empty()) {
    return uploadError(status::unusableUploadAnswer, "'Empty Response'");
  }
  static const std::string messageMarker = "VexoMessage:";
  std::string text;
  int code = status::unusableUploadAnswer;
  const std::string_view::size_type marker = body.find(messageMarker);
  const std::string_view::size_type end =
      marker == std::string_view::npos ? std::string_view::npos
                                       : body.find("-->", marker + messageMarker.size());
  // Cut before masking: only the excerpt is ever copied, however long the answer.
  if (end != std::string_view::npos) {
    const std::string_view::size_type start = marker + messageMarker.size();
    text = "'" +
           tracemask::maskSecrets(
               std::string(body.substr(start, std::min(end - start, maxErrorTextLength)))) +
           "'";
    code = status::serviceMessage;
  } else {
    // The text is traced.
    text = tracemask::maskSecrets(std::string(body.substr(0, maxErrorTextLength)));
  }
  // Masking can lengthen the excerpt, and the quotes add two characters, so the limit is applied
  // again after both.
  if (text.size() > maxErrorTextLength) {
    text.resize(maxErrorTextLength);
  }
  if (code == status::unusableUploadAnswer) {
    // Only an unreadable answer is wrapped with the upload address; a service message stays as it
    // was quoted.
    text = "Incorrect response received from server.\r\nServer: " + platform::getUploadUrl() +
           "\r\nResponse: " + text + "\r\n";
  }
  return uploadError(code, text);
}

UploadResult Uploader::attempt(const std::map<std::string, std::string>& clientAttributes,
                               const std::string& authToken, const std::string& coreGroupAlias,
                               const std::string& coreGroupEntid) {
  UploadResult result;
  session.logOperationAttemptInfo(transceiver.getDescription());
  try {
    calcChunkAllocations();
    // Starts at 0, so setFieldsInTransceiver leaves out the batch field and checkBatchEntid adopts
    // the batch from this chunk.
    chunkIndex = 0;
    while (chunkIndex < getChunkCount()) {
      setFieldsInTransceiver();
      UploadResponseProcessor processor(*this);
      transceiver.sendRequest(clientAttributes, processor);
      // A default UploadResult is null rather than a value, so a send that never reaches the
      // processor also ends the loop.
      result = lastResult;
      if (!result.isValue()) {
        break;
      }
      // The page to open must name the batch too, not only the answer around it.
      checkBatchEntid(result.value);
      ++chunkIndex;
    }
  } catch (const VexoException& e) {
    result = UploadResult::makeError(e);
  }
  if (result.isValue() && !authToken.empty()) {
    std::string& url = result.value;
    url += url.find('?') != std::string::npos ? "&" : "?";
    // The values are the caller's: encoded so none can add or end a parameter of the page.
    url += "atkn=" + strutil::percentEncode(authToken, strutil::unreservedMarks);
    if (!coreGroupAlias.empty()) {
      url += "&cga=" + strutil::percentEncode(coreGroupAlias, strutil::unreservedMarks);
    }
    if (!coreGroupEntid.empty()) {
      url += "&cge=" + strutil::percentEncode(coreGroupEntid, strutil::unreservedMarks);
    }
  }
  session.logOperationAttemptInfo(uploaddetail::uploadResultToAttemptLogString(result));
  // Cleared before the check, so a failed or ordinary attempt leaves the flag false.
  lastUploadWasLightweight = false;
  if (result.isValue() && uploaddetail::shouldSimulateBrowser(result.value, options)) {
    // The page is replaced by "*" on completion or by the completion's error.
    result = postprocessUploadAsBrowser(result.value);
    lastUploadWasLightweight = true;
  }
  return result;
}

UploadResult Uploader::postprocessUploadAsBrowser(const std::string& url) {
  // The first page carries the login token; traces and messages (which are traced too)
  // show it masked.
  const std::string shownUrl = tracemask::maskSecrets(url);
  platform::trace("postprocessing: " + shownUrl);
  // Every return below leaves through the scope's destructor, which stops the reader if it was
  // started.
  UrlReaderScope reader;
  if (!reader.started()) {
    return uploadError(status::generalFailure, "postprocessing " + shownUrl + ": unable to start URL reader");
  }
  std::string current = url;
  for (int page = 0; page < uploaddetail::maxCompletionPages; ++page) {
    const std::string shown = tracemask::maskSecrets(current);
    const std::string where = "readUrl(" + shown + ")";
    // Only web pages: the chain's addresses come from the service's answers.
    if (!uploaddetail::isWebAddress(current)) {
      return uploadError(status::generalFailure, where + " refused: not a web address.");
    }
    platform::trace("Reading URL: " + shown);
    std::vector<unsigned char> body;
    std::string errorText;
    int status = 0;
    // status and errorText are filled by the read; the status is traced even when the read fails.
    const bool read =
        platform::readUrl(current, body, errorText, status, srcAppID, srcAppVer);
    platform::trace("HTTP result code: " + strutil::fromInt(status));
    if (!read) {
      return uploadError(status::generalFailure, where + " failed with error: " + errorText);
    }
    if (body.empty()) {
      return uploadError(status::generalFailure, where + ": empty response.");
    }
    const std::map<std::string, std::string> values =
        uploaddetail::getMarkedValues(
            std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    const auto st = values.find("st");
    if (st == values.end()) {
      return uploadError(status::unusableUploadAnswer, where + " missing status string.");
    }
    platform::trace("status: " + st->second);
    const auto sm = values.find("sm");
    platform::trace("Session marker: " + (sm != values.end() ? sm->second : "(none)"));
    // "continue" leads to the page named by "nxu", "done" ends with "*" and "error" carries "m" as
    // its message; any other status ends the chain.
    if (st->second == "continue") {
      const auto nxu = values.find("nxu");
      if (nxu == values.end()) {
        return uploadError(status::generalFailure, where + " missing next value.");
      }
      current = nxu->second;
    } else if (st->second == "done") {
      return UploadResult("*");
    } else if (st->second == "error") {
      const auto m = values.find("m");
      const std::string message = m != values.end() ? m->second : std::string();
      platform::trace("Status error message: " + message);
      return uploadError(status::completionFailed, where + " error status. message: " + message);
    } else {
      return uploadError(status::generalFailure, where + " invalid status string: " + st->second);
    }
  }
  // Reached only after maxCompletionPages pages, each of them a "continue".
  return uploadError(status::generalFailure, "postprocessing " + shownUrl + ": no end after " +
                              std::to_string(uploaddetail::maxCompletionPages) + " pages");
}

void UploadResponseProcessor::operator()(int status, const std::vector<unsigned char>& body) {
  // The answer goes to the uploader, whose lastResult attempt reads once the send returns.
  uploader.processResponseData(status, body);
}

UploadResult uploadFilesOverSession(Session& session,
                                    const std::vector<std::shared_ptr<FileInfo>>& files,
                                    const std::map<std::string, std::string>& options,
                                    const std::string& srcCompID, const std::string& srcAppID,
                                    const std::string& srcAppVer, const std::string& authToken,
                                    const std::string& coreGroupAlias,
                                    const std::string& coreGroupEntid) {
  platform::trace(std::string("version: ") + frameworkVersion);
  platform::trace("uploadFiles");
  Uploader uploader(session, files, options);
  // Set before attempt, because setFieldsInTransceiver sends them with every chunk.
  uploader.setSrcCompID(srcCompID);
  uploader.setSrcAppID(srcAppID);
  uploader.setSrcAppVer(srcAppVer);
  const UploadResult result =
      uploader.attempt(session.getClientAttributes(), authToken, coreGroupAlias, coreGroupEntid);
  platform::trace("exit uploadFiles");
  return result;
}

}  // namespace vexo
