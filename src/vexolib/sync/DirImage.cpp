#include "vexolib/sync/DirImage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <boost/filesystem/operations.hpp>

#include "vexolib/platform/VexoException.h"
#include "vexolib/platform/fileio.h"
#include "vexolib/platform/platform.h"
#include "vexolib/platform/safe_paths.h"
#include "vexolib/platform/status.h"
#include "vexolib/platform/strutil.h"
#include "vexolib/platform/crc32.h"
#include "vexolib/session/NVPSet.h"

namespace fs = boost::filesystem;

namespace vexo {

namespace {

std::string joinRel(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// errno is read first, before building the path can change it.
[[noreturn]] void raiseScanError(const fs::path& root, const std::string& relPath) {
  const int error = errno;
  throw fs::filesystem_error("scan", relPath.empty() ? root : root / relPath,
                             boost::system::error_code(error, boost::system::system_category()));
}

// Opened without following a link unless asked, and without waiting: O_DIRECTORY refuses a
// FIFO before it is opened.
int openFolderAt(int folderHandle, const char* name, bool followLink) {
  return ::openat(folderHandle, name,
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
}

// Closes the listing, and with it its folder's descriptor.
struct FolderListing {
  explicit FolderListing(DIR* listing) : listing(listing) {}
  ~FolderListing() {
    if (listing) {
      ::closedir(listing);
    }
  }
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  DIR* listing;
};

// A refusal found on a scanning thread, raised as VexoException on the caller's thread once
// the others have stopped: its constructor traces, and tracing belongs to one thread.
struct ScanFailure {
  int code = 0;
  std::string message;
};

struct FolderId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FolderId& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator<(const FolderId& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};

// One folder's entries in the image's order, listed by one thread: each a record of that
// thread, or the block of everything below a subfolder. Byte order of the relative paths is
// the order of the names in each folder, a subfolder's block standing where its name
// followed by "/" would, so each folder is sorted on its own and the image's order is read
// off the tree of listings without comparing paths again.
struct Listing {
  std::uint32_t part = 0;  // the thread whose records and items these are
  std::uint32_t first = 0;  // of the items in that thread's block of them
  std::uint32_t count = 0;
};

struct ListingItem {
  std::uint32_t index = 0;  // of the record: the entry's, or the subfolder's for its block
  std::uint32_t below = 0;  // for a block, 1 + the number of the subfolder's listing
};

// An open folder still to be listed. ancestors: the folders entered on the way down, itself
// last, to stop at a link that leads back.
struct FolderTask {
  fileio::FileHandle handle;
  std::string relPath;
  std::vector<FolderId> ancestors;
  Listing* listing = nullptr;  // filled by the thread that lists the folder
};

enum class LinkCheck { inside, outside, changed };

// Where a link's target was found by its check: a name in an open folder.
struct LinkTarget {
  fileio::FileHandle holder;  // the target's folder, unless that is the root
  int rootHandle = -1;
  std::string name;
  std::string realRelPath;  // the target's own path below the root, for messages
  int folder() const { return holder.valid() ? holder.get() : rootHandle; }
};

// The time text of each second met, made once on the thread that builds the image: the C
// library's local-time conversion serialises every caller on one lock, and the scanning
// threads, converting one file after the other, spent much of their time waiting on it.
// Keyed by the whole second, so a text is never taken for another time, whatever the zone's
// changes between them.
class TimeTexts {
 public:
  // The zone as the environment names it now, once per image; the conversion itself reads
  // the zone only the first time.
  TimeTexts() { ::tzset(); }

  const std::string& of(std::time_t time) {
    Slot& slot = slots_[static_cast<std::uint64_t>(time) % slotCount];
    if (!slot.filled || slot.time != time) {
      slot.text = platform::lastModifiedString(time);
      slot.time = time;
      slot.filled = true;
    }
    return slot.text;
  }

 private:
  static constexpr std::size_t slotCount = 64;
  struct Slot {
    std::time_t time = 0;
    bool filled = false;
    std::string text;
  };
  std::array<Slot, slotCount> slots_;
};

// The walk of one tree. Each entry is looked at once, relative to its open folder; folders
// are listed on several threads, since with the CRCs off the time goes to the system calls
// of one entry after the other. What each thread finds stays its own: its records become one
// part of the image as they are, and only their order is merged on the caller's thread.
class TreeScan {
 public:
  // topHandle: the root folder as opened for the scan; links are followed inside it only.
  TreeScan(const fs::path& root, int topHandle, bool withCrc)
      : root_(root), withCrc_(withCrc) {
    rootHandle_ = fileio::FileHandle(::fcntl(topHandle, F_DUPFD_CLOEXEC, 0));
    if (!rootHandle_.valid()) {
      raiseScanError(root_, std::string());
    }
    boost::system::error_code error;
    realRoot_ = fs::canonical(root_, error);
    if (error) {
      realRoot_.clear();  // no link can be shown to stay inside
    }
  }

  // The records of the whole tree below the open root folder, one part per thread, and
  // where each stands in byte order of relPath; the traces, on the caller's thread.
  void run(FolderTask top, std::vector<std::vector<PathInfo>>& parts,
           std::vector<std::pair<std::uint32_t, std::uint32_t>>& order) {
    Listing topListing;
    top.listing = &topListing;
    queue_.push_back(std::move(top));
    const unsigned threads =
        std::max(1u, std::min(maxThreads, std::thread::hardware_concurrency()));
    std::vector<Found> found(threads);
    for (unsigned t = 0; t < threads; ++t) {
      found[t].part = t;
    }
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        workers.emplace_back([this, &found, t] { work(found[t]); });
      } catch (const std::system_error&) {
        break;  // fewer threads, the same result
      }
    }
    work(found[0]);
    for (std::thread& worker : workers) {
      worker.join();
    }
    for (Found& part : found) {
      for (const std::string& line : part.traces) {
        platform::trace(line);
      }
    }
    if (error_) {
      try {
        std::rethrow_exception(error_);
      } catch (const ScanFailure& failure) {
        throw VexoException(failure.code, failure.message);
      }
    }
    TimeTexts timeTexts;
    std::size_t total = 0;
    for (Found& part : found) {
      for (std::size_t i = 0; i < part.infos.size(); ++i) {
        if (!part.infos[i].isDirectory) {
          part.infos[i].lastModified->assign(timeTexts.of(part.modified[i]));
        }
      }
      total += part.infos.size();
    }
    readOrder(found, topListing, total, order);
    parts.clear();
    for (Found& part : found) {
      if (part.infos.empty()) {
        part.infos.shrink_to_fit();
      }
      parts.push_back(std::move(part.infos));
    }
  }

 private:
  // More queued folders than this are listed by the thread that found them, so open
  // descriptors stay few however wide the tree.
  static constexpr std::size_t maxQueued = 64;
  static constexpr unsigned maxThreads = 4;
  // "YYYY-MM-DD-HHMM-SS"
  static constexpr std::size_t timeTextLength = 18;

  struct Found {
    std::uint32_t part = 0;
    // In the order found; a file's text is allocated here with room for its time, which
    // is written after the walk.
    std::vector<PathInfo> infos;
    std::vector<std::time_t> modified;  // beside infos: a file's modification time
    // Of the subfolders found here, wherever they are listed; each folder's items, the
    // open folders' still pending, in a stack since a folder can be listed inside another.
    std::deque<Listing> listings;
    std::vector<ListingItem> items;
    std::vector<ListingItem> pending;
    std::vector<std::string> traces;
    std::vector<unsigned char> readBuffer;
  };

  // Depth first through the listings, with a stack of its own: a tree of links can be
  // deeper than the thread's stack would allow.
  static void readOrder(const std::vector<Found>& found, const Listing& top, std::size_t total,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>>& order) {
    order.clear();
    order.reserve(total);
    std::vector<std::pair<const Listing*, std::uint32_t>> open{{&top, 0}};
    while (!open.empty()) {
      const Listing& listing = *open.back().first;
      const std::uint32_t at = open.back().second++;
      if (at == listing.count) {
        open.pop_back();
        continue;
      }
      const Found& part = found[listing.part];
      const ListingItem& item = part.items[listing.first + at];
      if (item.below != 0) {
        open.emplace_back(&part.listings[item.below - 1], 0);
      } else {
        order.emplace_back(listing.part, item.index);
      }
    }
  }

  // Byte order of the names, a block's name followed by "/": a name that is a prefix of the
  // other is decided by what follows it, nothing for a record ("/" can be in no name).
  static bool before(std::string_view a, bool aBlock, std::string_view b, bool bBlock) {
    const std::size_t common = std::min(a.size(), b.size());
    const int compared = std::char_traits<char>::compare(a.data(), b.data(), common);
    if (compared != 0) {
      return compared < 0;
    }
    const int afterA = a.size() > common ? static_cast<unsigned char>(a[common])
                                         : aBlock ? '/' : -1;
    const int afterB = b.size() > common ? static_cast<unsigned char>(b[common])
                                         : bBlock ? '/' : -1;
    return afterA < afterB;
  }

  // The items of the folder just listed, from mark on among the thread's pending ones, sorted
  // into its block of items.
  static void closeListing(Listing& listing, Found& found, std::size_t mark,
                           std::size_t nameStart) {
    const auto name = [&found, nameStart](const ListingItem& item) {
      return std::string_view(found.infos[item.index].relPath).substr(nameStart);
    };
    const auto begin = found.pending.begin() + static_cast<std::ptrdiff_t>(mark);
    std::sort(begin, found.pending.end(), [&name](const ListingItem& a, const ListingItem& b) {
      return before(name(a), a.below != 0, name(b), b.below != 0);
    });
    listing.first = static_cast<std::uint32_t>(found.items.size());
    listing.count = static_cast<std::uint32_t>(found.pending.size() - mark);
    found.items.insert(found.items.end(), begin, found.pending.end());
    found.pending.resize(mark);
  }

  void work(Found& found) {
    // Room that becomes memory only as it is used, so the records are rarely moved.
    found.infos.reserve(std::size_t(1) << 13);
    found.modified.reserve(std::size_t(1) << 13);
    found.items.reserve(std::size_t(1) << 14);
    found.pending.reserve(std::size_t(1) << 10);
    for (;;) {
      FolderTask task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stop_ || !queue_.empty() || busy_ == 0; });
        if (stop_ || queue_.empty()) {
          break;
        }
        task = std::move(queue_.back());
        queue_.pop_back();
        ++busy_;
      }
      try {
        scanFolder(std::move(task), found);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) {
          error_ = std::current_exception();
        }
        stop_ = true;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
      ready_.notify_all();
    }
  }

  // Hands the folder to another thread when the queue has room, else lists it at once.
  void enter(FolderTask task, Found& found) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) {
        return;
      }
      if (queue_.size() < maxQueued) {
        queue_.push_back(std::move(task));
        ready_.notify_one();
        return;
      }
    }
    scanFolder(std::move(task), found);
  }

  void scanFolder(FolderTask task, Found& found) {
    DIR* opened = ::fdopendir(task.handle.get());
    if (!opened) {
      raiseScanError(root_, task.relPath);
    }
    task.handle.release();
    FolderListing listing(opened);
    const int folder = ::dirfd(listing.listing);
    task.listing->part = found.part;
    const std::size_t mark = found.pending.size();
    for (;;) {
      errno = 0;
      const struct dirent* entry = ::readdir(listing.listing);
      if (!entry) {
        if (errno != 0) {
          raiseScanError(root_, task.relPath);
        }
        break;
      }
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        continue;
      }
      std::string rel = joinRel(task.relPath, name);
      unsigned char type = entry->d_type;
      struct stat st = {};
      if (type == DT_UNKNOWN) {
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          continue;  // gone since it was listed
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG
                                            : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
      }
      // Where the entry is opened: in its folder by its name, or for a link where its check
      // found the target.
      int at = folder;
      const char* atName = name;
      LinkTarget target;
      const LinkTarget* throughLink = nullptr;
      if (type == DT_LNK) {
        const LinkCheck check = checkLink(rel, target);
        if (check == LinkCheck::outside) {
          // Orders for what lies outside would all be refused, so it is not shown to the
          // server.
          found.traces.push_back("Leaving out a link that leads outside the folder: " + rel);
          continue;
        }
        if (check == LinkCheck::changed ||
            ::fstatat(target.folder(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISLNK(st.st_mode)) {
          continue;  // dangling, or changed since it was checked
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        at = target.folder();
        atName = target.name.c_str();
        throughLink = &target;
      }
      if (type == DT_REG) {
        recordFile(at, atName, rel, found);
      } else if (type == DT_DIR) {
        enterFolder(at, atName, rel, task, found, throughLink);
      } else {
        // Opening a pipe would wait for a writer, a device could be read for ever.
        found.traces.push_back("Leaving out what is neither file nor folder: " + rel);
      }
    }
    closeListing(*task.listing, found, mark, task.relPath.empty() ? 0 : task.relPath.size() + 1);
  }

  // throughLink: the check of the link by which the folder is reached, if it is.
  void enterFolder(int folder, const char* name, const std::string& rel,
                   const FolderTask& parent, Found& found, const LinkTarget* throughLink) {
    FolderTask sub;
    sub.handle = fileio::FileHandle(openFolderAt(folder, name, false));
    if (!sub.handle.valid()) {
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
        return;  // gone, or replaced by something else since it was listed
      }
      raiseScanError(root_, rel);
    }
    struct stat st = {};
    if (::fstat(sub.handle.get(), &st) != 0) {
      raiseScanError(root_, rel);
    }
    const FolderId id{static_cast<std::uint64_t>(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino)};
    if (std::find(parent.ancestors.begin(), parent.ancestors.end(), id) !=
        parent.ancestors.end()) {
      // A link back to a folder above: its contents are already in the image.
      found.traces.push_back("Skipping symbolic link cycle at " + (root_ / rel).string());
      return;
    }
    if (throughLink) {
      countEntryThroughLink(id, *throughLink);
    }
    const auto index = static_cast<std::uint32_t>(found.infos.size());
    PathInfo& info = found.infos.emplace_back();
    info.relPath = rel;
    info.isDirectory = true;
    found.modified.push_back(0);
    found.pending.push_back({index, 0});
    sub.listing = &found.listings.emplace_back();
    found.pending.push_back({index, static_cast<std::uint32_t>(found.listings.size())});
    sub.relPath = rel;
    sub.ancestors = parent.ancestors;
    sub.ancestors.push_back(id);
    enter(std::move(sub), found);
  }

  // Links that fan in, each folder linked twice from the one before, make every path through
  // them new to the cycle guard, and the paths double with each folder: a handful of links
  // would keep the scan, and then the sending of its image, busy for ever.
  void countEntryThroughLink(const FolderId& id, const LinkTarget& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++entriesThroughLinks_[id] > DirProxy::maxEntriesThroughLinks) {
      throw ScanFailure{status::generalFailure,
                        "Folder '" + target.realRelPath + "' is reached through symbolic links "
                            "more than " + std::to_string(DirProxy::maxEntriesThroughLinks) +
                            " times; a folder linked that often cannot be synchronised."};
    }
  }

  // Whether the link at rel leads inside the root, by the rule every link follows, and if so
  // its target opened where the check found it: the real path's elements below the root,
  // each opened without following a link. A link swapped between the check and the open
  // then cannot lead the open outside; what was checked is opened, or nothing ("changed").
  LinkCheck checkLink(const std::string& rel, LinkTarget& target) const {
    fs::path resolved;
    if (realRoot_.empty() || !fileio::resolveInRoot(root_, rel, resolved)) {
      return LinkCheck::outside;
    }
    boost::system::error_code error;
    const fs::path real = fs::canonical(resolved, error);
    if (error) {
      return LinkCheck::changed;
    }
    if (!fileio::isWithin(real, realRoot_)) {
      return LinkCheck::outside;
    }
    fileio::priv::pathChecked(resolved.string());
    target.rootHandle = rootHandle_.get();
    target.name = ".";  // the root itself, when the link leads there
    auto element = real.begin();
    std::advance(element, std::distance(realRoot_.begin(), realRoot_.end()));
    for (bool first = true; element != real.end(); ++element, first = false) {
      if (!first) {
        const int step = ::openat(target.folder(), target.name.c_str(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (step < 0) {
          if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
            return LinkCheck::changed;
          }
          raiseScanError(root_, rel);
        }
        target.holder = fileio::FileHandle(step);
      }
      target.name = element->string();
    }
    target.realRelPath = real.lexically_relative(realRoot_).generic_string();
    return LinkCheck::inside;
  }

  // A regular file below the open folder; nothing when it has gone or is no longer one.
  void recordFile(int folder, const char* name, std::string& rel, Found& found) {
    struct stat st = {};
    fileio::FileHandle file;
    if (withCrc_) {
      file = fileio::openRegularFileAt(folder, name, st, false);
      if (!file.valid()) {
        if (errno == ENOENT || errno == EINVAL || errno == EISDIR || errno == ELOOP) {
          return;  // gone, or no longer a regular file
        }
        raiseScanError(root_, rel);
      }
    } else if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
               !S_ISREG(st.st_mode)) {
      return;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxSyncFileSize) {
      throw ScanFailure{status::generalFailure,
                        "File '" + rel + "' is " + std::to_string(size) +
                            " bytes; files of 2 GiB or more cannot be synchronised."};
    }
    unsigned int crc = 0;
    if (withCrc_ && !util::calcHandleCRC(file.get(), size, crc, found.readBuffer)) {
      throw ScanFailure{status::generalFailure, "I/O error."};
    }
    found.pending.push_back({static_cast<std::uint32_t>(found.infos.size()), 0});
    PathInfo& info = found.infos.emplace_back();
    info.relPath = std::move(rel);
    info.lastModified.emplace();
    info.lastModified->reserve(timeTextLength);
    info.fileSize = static_cast<std::uint32_t>(size);
    if (withCrc_) {
      info.crc = crc;
    }
    found.modified.push_back(st.st_mtime);
  }

  const fs::path& root_;
  const bool withCrc_;
  fileio::FileHandle rootHandle_;
  fs::path realRoot_;  // empty when unknown
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<FolderTask> queue_;
  unsigned busy_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  std::map<FolderId, unsigned> entriesThroughLinks_;  // under mutex_
};

}  // namespace

DirProxy::DirProxy(const fs::path& root) : root(root) {
  const fs::path full = root.lexically_normal();
  FolderTask top;
  top.handle = fileio::FileHandle(openFolderAt(AT_FDCWD, full.c_str(), true));
  if (!top.handle.valid()) {
    // Missing, a dangling link or not a folder: an empty image.
    if (errno == ENOENT || errno == ENOTDIR) {
      return;
    }
    raiseScanError(full, std::string());
  }
  struct stat st = {};
  if (::fstat(top.handle.get(), &st) != 0) {
    raiseScanError(full, std::string());
  }
  top.ancestors.push_back(
      FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
  // Looked up once for the whole scan: every file of one image is treated alike.
  const int topHandle = top.handle.get();
  TreeScan(root, topHandle, platform::getBoolConfigOption("calcfilecrc", true))
      .run(std::move(top), parts, order);
}

PathInfo& DirProxy::entry(std::size_t position) {
  return parts[order[position].first][order[position].second];
}

const PathInfo& DirProxy::entry(std::size_t position) const {
  return parts[order[position].first][order[position].second];
}

PathInfo& DirProxy::accessPathInfo(const std::string& relPath) {
  std::size_t low = 0;
  std::size_t high = order.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (entry(middle).relPath < relPath) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == order.size() || entry(low).relPath != relPath) {
    throw std::logic_error("'" + relPath + "' not in the directory image");
  }
  return entry(low);
}

std::vector<std::string> DirProxy::getRelPaths() const {
  std::vector<std::string> paths;
  paths.reserve(order.size());
  for (std::size_t position = 0; position < order.size(); ++position) {
    paths.push_back(entry(position).relPath);
  }
  return paths;
}

bool DirProxy::containsDuplicatePathsWhenLetterCaseIgnored() const {
  std::set<std::string> seen;
  for (std::size_t position = 0; position < order.size(); ++position) {
    if (!seen.insert(strutil::toLowercase(entry(position).relPath)).second) {
      return true;
    }
  }
  return false;
}

void DirProxy::mkdirAtRelPath(const std::string& relPath) {
  const fs::path target = root / fs::path(relPath);
  if (!fs::create_directory(target) && !fs::is_directory(target)) {
    throw fs::filesystem_error("mkdirAtRelPath: a file is in the way", target,
                               boost::system::errc::make_error_code(
                                   boost::system::errc::file_exists));
  }
}

void DirProxy::deleteAtRelPath(const std::string& relPath) {
  if (relPath.empty()) {
    throw VexoException(status::generalFailure,
                        "Refused relative path '' from the server: it names the folder itself");
  }
  // remove_all removes a link itself and never enters the folder it points to.
  fs::remove_all(root / fs::path(relPath));
}

}  // namespace vexo
