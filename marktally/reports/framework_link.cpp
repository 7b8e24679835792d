#include "marktally/reports/framework_link.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#define MT_STRINGIFY2(x) #x
#define MT_STRINGIFY(x) MT_STRINGIFY2(x)

const char kFrameworkLibrary[] = "libvexokit.so." MT_STRINGIFY(VEXOKIT_SOVERSION);

namespace {

struct Binding {
  bool looked = false;
  FrameworkEntryPoints entries;
  std::string library = kFrameworkLibrary;
  std::string addFileName = "vexo25_addFile";
  std::string sendFilesName = "vexo25_sendFiles";
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

}  // namespace

const FrameworkEntryPoints& FrameworkEntries() {
  Binding& b = TheBinding();
  if (b.looked) return b.entries;
  b.looked = true;
  b.entries = FrameworkEntryPoints{};
  // Never closed: the framework's state lives as long as the process.
  void* handle = dlopen(b.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return b.entries;
  FrameworkEntryPoints found;
  found.addFile = reinterpret_cast<vexo25_addFile_fn>(dlsym(handle, b.addFileName.c_str()));
  found.sendFiles =
      reinterpret_cast<vexo25_sendFiles_fn>(dlsym(handle, b.sendFilesName.c_str()));
  if (found.addFile && found.sendFiles) b.entries = found;
  return b.entries;
}

void SetFrameworkNamesForTesting(const char* library, const char* addFileName,
                                 const char* sendFilesName) {
  Binding& b = TheBinding();
  b.library = library ? library : kFrameworkLibrary;
  b.addFileName = addFileName ? addFileName : "vexo25_addFile";
  b.sendFilesName = sendFilesName ? sendFilesName : "vexo25_sendFiles";
  b.looked = false;
  b.entries = FrameworkEntryPoints{};
}

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

// The first 1 MiB of a regular file ("" for anything else): a pipe never holds us up.
std::string SettingsText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "";
  std::string text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[65536];
    ssize_t n = 0;
    while (text.size() < (1u << 20) && (n = read(fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Trimmed(const std::string& line) {
  size_t first = 0, last = line.size();
  while (first < last && Blank(line[first])) first++;
  while (last > first && Blank(line[last - 1])) last--;
  return line.substr(first, last - first);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The [vexo] options of the file's text, as the framework parses them: its line patterns
// "[vexo]", "name = value" (the name the longest run of non-blanks that an "=" follows,
// blanks after the "=" dropped, the rest kept) and "[...]", all case-insensitive.
std::map<std::string, std::string> SettingsOptions(const std::string& text) {
  std::map<std::string, std::string> options;
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::string bare = Trimmed(line);
    if (Lower(bare) == "[vexo]") {
      inSection = true;
      continue;
    }
    if (!inSection || bare.empty()) continue;
    size_t nameEnd = 0;  // the name: bare[0, nameEnd)
    while (nameEnd < bare.size() && !Blank(bare[nameEnd])) nameEnd++;
    size_t equals = nameEnd;
    while (equals < bare.size() && Blank(bare[equals])) equals++;
    if (equals == bare.size() || bare[equals] != '=') {
      // No "=" after the first word: the name ends before the word's last "=".
      equals = bare.rfind('=', nameEnd - 1);
      nameEnd = equals;
    }
    if (equals != std::string::npos && nameEnd > 0) {
      const size_t lead = line.find_first_not_of(" \t\n\v\f\r");
      size_t value = lead + equals + 1;
      while (value < line.size() && Blank(line[value])) value++;
      options[Lower(bare.substr(0, nameEnd))] = line.substr(std::min(value, line.size()));
    } else if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
      inSection = false;
    }
  }
  return options;
}

}  // namespace

FrameworkUploadAddress FrameworkUploadAddressNow() {
  FrameworkUploadAddress out;
  std::string user;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    user = config;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
      home = h;
    } else {
      passwd pw{};
      passwd* found = nullptr;
      char buffer[4096];
      if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found &&
          found->pw_dir)
        home = found->pw_dir;
    }
    if (!home.empty()) user = InFolder(home, ".config");
  }
  out.userFile = InFolder(InFolder(user.empty() ? "~/.config" : user, "vexo"), "vexo.ini");
  std::string local = "/etc/xdg";
  if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
    const std::string list = dirs;
    for (size_t at = 0; at < list.size();) {
      const size_t end = std::min(list.find(':', at), list.size());
      if (list[at] == '/') {
        local = list.substr(at, end - at);
        break;
      }
      at = end + 1;
    }
  }
  std::map<std::string, std::string> options;
  for (const std::string& folder : {user, local, std::string("/etc")}) {
    if (folder.empty()) continue;
    const std::string vexo = InFolder(folder, "vexo");
    const std::string file = InFolder(vexo, "vexo.ini");
    struct stat st {};
    if (stat(vexo.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    options = SettingsOptions(SettingsText(file));
    break;
  }
  static const std::string kBuiltIn = "https://lorvex.invalid";
  const auto upload = options.find("uploadurl");
  const auto prefix = options.find("urlprefix");
  if (upload != options.end())
    out.address = upload->second;
  else
    out.address = (prefix != options.end() ? prefix->second : kBuiltIn) + "/AdminDataUpload.page";
  out.builtIn = out.address.compare(0, kBuiltIn.size(), kBuiltIn) == 0 &&
                (out.address.size() == kBuiltIn.size() || out.address[kBuiltIn.size()] == '/');
  return out;
}
