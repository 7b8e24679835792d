// The interface as a client sees it: the library exports exactly the names the public header
// declares, the link-check program takes the address of every one of them, no test seam
// went into the shipped library, and loading it does not load libcurl but names it in a note.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <elf.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include "../../common/file_bytes.h"
#include "../../common/run_command.h"

namespace vexotest {
namespace {

std::set<std::string> matches(const std::string& text, const char* pattern) {
  std::set<std::string> names;
  const boost::regex re(pattern);
  for (boost::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

std::string commandOutput(const std::string& command) { return RunCommand(command).output; }

std::set<std::string> exportedNames() {
  std::set<std::string> names;
  std::istringstream lines(
      commandOutput("nm -D --defined-only " + ShellWord(VEXOKIT_LIBRARY)));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // Names come bound to their version node ("name@@VEXOKIT_1"); the nodes are skipped.
    if (fields >> address >> kind >> name && kind != "A") {
      names.insert(name.substr(0, name.find('@')));
    }
  }
  return names;
}

TEST(ExportsListTest, HeaderLibraryAndLinkCheckNameTheSameFunctions) {
  const std::set<std::string> exported = exportedNames();
  ASSERT_EQ(exported.size(), 144u);
  const std::string header =
      ReadFileBytes(std::string(VEXO_TEST_SOURCE_ROOT) + "/include/vexokit/vexokit.h");
  EXPECT_EQ(matches(header, "VEXOKIT_API [^;]*?\\b(vexo2[15]_\\w+)\\("), exported);
  EXPECT_EQ(matches(ReadFileBytes(VEXO_LINK_CHECK_SOURCE), "\\(Export\\)(vexo2[15]_\\w+)"), exported);
}

// The functions the seam headers declare (src/vexolib/seams/*_detail.h), by header: each is
// a hook of the test build.
std::map<std::string, std::set<std::string>> declaredSeamHooks() {
  namespace fs = boost::filesystem;
  // A declaration's first line: a return type (perhaps qualified or a template), the name, "(".
  const char* declaration =
      "^[ \\t]*(?:const[ \\t]+)?[\\w:]+(?:<[^;{}\\n]*>)?[ \\t*&]+(\\w+)\\(";
  std::map<std::string, std::set<std::string>> hooks;
  for (fs::directory_iterator it(std::string(VEXO_TEST_SOURCE_ROOT) + "/src/vexolib/seams"), end;
       it != end; ++it) {
    const std::string name = it->path().filename().string();
    if (name.size() > 9 && name.compare(name.size() - 9, 9, "_detail.h") == 0) {
      hooks[name] = matches(ReadFileBytes(it->path().string()), declaration);
    }
  }
  return hooks;
}

// Every symbol, local ones included, and every text of the shipped file, in every build
// type: no hook that a seam header declares, no seam setter named anywhere else, and none of
// the test build's seam sources (anything in seams/ but shipped_*.cpp).
TEST(ExportsListTest, TheShippedLibraryHoldsNoTestSeam) {
  const std::string library = VEXOKIT_LIBRARY;
  const std::string symbols = commandOutput("nm -C '" + library + "'");
  // Not stripped: the checks below have the library's own names to look at.
  ASSERT_NE(symbols.find("vexo::platform::trace("), std::string::npos);
  const std::map<std::string, std::set<std::string>> hooks = declaredSeamHooks();
  ASSERT_FALSE(hooks.empty());
  for (const auto& header : hooks) {
    EXPECT_FALSE(header.second.empty()) << "no declaration read in " << header.first;
    for (const std::string& hook : header.second) {
      EXPECT_EQ(symbols.find("::" + hook + "("), std::string::npos) << header.first << ": " << hook;
    }
  }
  const boost::regex seamSetter("vexo::(?:\\w+::)*\\w*detail::(set|reset|fail|throw)\\w*\\(");
  EXPECT_FALSE(boost::regex_search(symbols, seamSetter));
  for (const char* name : {"failWritesAfter", "failReadsAfter", "throwAtNextFileAccess",
                           "setNetworkConfigRoot", "setConnectTimeoutMillis", "setStallSeconds",
                           "curlGlobalUsers", "resetTracing", "resetConfigOptions",
                           "resetFolderCache"}) {
    EXPECT_EQ(symbols.find(name), std::string::npos) << name;
  }

  // The sources the library was made of: the symbol table names each (every build type),
  // the debug information too where the build keeps it.
  std::set<std::string> sources;
  {
    std::istringstream lines(commandOutput("readelf -sW '" + library + "'"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string number, value, size, type, bind, visibility, index, name;
      if (fields >> number >> value >> size >> type >> bind >> visibility >> index >> name &&
          type == "FILE") {
        sources.insert(name);
      }
    }
    std::istringstream texts(commandOutput("strings -a '" + library + "'"));
    for (std::string line; std::getline(texts, line);) {
      // A source's name alone or at the end of its path; "shipped_x.cpp" is not "x.cpp".
      const std::string::size_type slash = line.rfind('/');
      sources.insert(slash == std::string::npos ? line : line.substr(slash + 1));
    }
  }
  EXPECT_TRUE(sources.count("shipped_platform.cpp")) << "no source names read";
  namespace fs = boost::filesystem;
  int seamSources = 0;
  for (fs::directory_iterator it(std::string(VEXO_TEST_SOURCE_ROOT) + "/src/vexolib/seams"), end;
       it != end; ++it) {
    const std::string name = it->path().filename().string();
    if (it->path().extension() == ".cpp" && name.rfind("shipped_", 0) != 0) {
      ++seamSources;
      EXPECT_FALSE(sources.count(name)) << name;
    }
  }
  EXPECT_GT(seamSources, 0);
}

struct ElfNote {
  std::uint32_t ownerSize = 0;
  std::uint32_t type = 0;
  std::string owner;    // ownerSize bytes, its NUL included
  std::string payload;  // every byte of the description, a NUL included where there is one
};

// The notes of the section named `wanted` in an ELF64 file of this machine's byte order,
// read from the bytes themselves (binutils may not decode a newer note type); none when the
// section is missing, is not a note section, or runs past the file.
std::vector<ElfNote> sectionNotes(const std::string& file, const std::string& wanted) {
  std::vector<ElfNote> notes;
  Elf64_Ehdr header{};
  if (file.size() < sizeof header) {
    return notes;
  }
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff > file.size() ||
      header.e_shnum > (file.size() - header.e_shoff) / sizeof(Elf64_Shdr) ||
      header.e_shstrndx >= header.e_shnum) {
    return notes;
  }
  const auto sectionHeader = [&](std::size_t index) {
    Elf64_Shdr section{};
    std::memcpy(&section, file.data() + header.e_shoff + index * sizeof section, sizeof section);
    return section;
  };
  const auto inFile = [&](const Elf64_Shdr& section) {
    return section.sh_offset <= file.size() && section.sh_size <= file.size() - section.sh_offset;
  };
  const Elf64_Shdr names = sectionHeader(header.e_shstrndx);
  if (!inFile(names)) {
    return notes;
  }
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr section = sectionHeader(i);
    if (section.sh_name >= names.sh_size ||
        std::strncmp(file.data() + names.sh_offset + section.sh_name, wanted.c_str(),
                     names.sh_size - section.sh_name) != 0) {
      continue;
    }
    if (section.sh_type != SHT_NOTE || !inFile(section)) {
      return notes;
    }
    const std::string bytes = file.substr(section.sh_offset, section.sh_size);
    const auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    for (std::size_t at = 0; bytes.size() - at >= 12;) {
      ElfNote note;
      std::uint32_t payloadSize = 0;
      std::memcpy(&note.ownerSize, bytes.data() + at, 4);
      std::memcpy(&payloadSize, bytes.data() + at + 4, 4);
      std::memcpy(&note.type, bytes.data() + at + 8, 4);
      const std::size_t ownerAt = at + 12;
      const std::size_t payloadAt = ownerAt + padded(note.ownerSize);
      if (payloadAt > bytes.size() || padded(payloadSize) > bytes.size() - payloadAt) {
        break;
      }
      note.owner = bytes.substr(ownerAt, note.ownerSize);
      note.payload = bytes.substr(payloadAt, payloadSize);
      notes.push_back(note);
      at = payloadAt + padded(payloadSize);
    }
    return notes;
  }
  return notes;
}

// Loading the library brings no libcurl (nor what libcurl brings): it is opened when the
// first transfer sets it up, so nothing of it is needed, or bound, at load. Instead of a
// NEEDED entry, the freedesktop dlopen note names it: owner "FDO", type 0x407c0c0a, a JSON
// list whose entry requires the soname libcurl.so.4.
TEST(ExportsListTest, TheShippedLibraryOpensLibcurlOnlyForATransfer) {
  const std::string library = VEXOKIT_LIBRARY;
  const std::string needed = commandOutput("objdump -p '" + library + "'");
  ASSERT_NE(needed.find("NEEDED"), std::string::npos);
  EXPECT_EQ(needed.find("libcurl"), std::string::npos) << needed;
  const std::string undefined = commandOutput("nm -D --undefined-only '" + library + "'");
  ASSERT_NE(undefined.find("dlopen"), std::string::npos);
  EXPECT_EQ(undefined.find("curl_"), std::string::npos) << undefined;

  const std::vector<ElfNote> notes = sectionNotes(ReadFileBytes(library), ".note.dlopen");
  ASSERT_EQ(notes.size(), 1u);
  const ElfNote& note = notes[0];
  EXPECT_EQ(note.ownerSize, 4u);
  EXPECT_EQ(note.owner, std::string("FDO", 4));
  EXPECT_EQ(note.type, 0x407c0c0au);
  ASSERT_FALSE(note.payload.empty());
  EXPECT_EQ(note.payload.back(), '\0') << "the JSON ends with its NUL";
  const std::string json = note.payload.substr(0, note.payload.find('\0'));
  EXPECT_EQ(json.size() + 1, note.payload.size()) << "nothing after the JSON's NUL";
  // One entry: a list of one object.
  EXPECT_EQ(json.rfind("[{", 0), 0u) << json;
  EXPECT_EQ(json.find('{', 2), std::string::npos) << json;
  EXPECT_EQ(json.substr(json.size() - 2), "}]") << json;
  EXPECT_NE(json.find("\"soname\":[\"libcurl.so.4\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"priority\":\"required\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"feature\":\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"description\":\""), std::string::npos) << json;
}

// Every export defined in the library's sources, those to come included, runs in the one
// guard (export_guard.h) or forwards to an export that does, and says noexcept.
TEST(ExportsListTest, EveryExportRunsInTheOneGuard) {
  namespace fs = boost::filesystem;
  const boost::regex definition(
      "^[ \\t]*(?:int|void|const char\\*) (vexo2[15]_[\\w#]+)\\([^)]*\\)\\s*(noexcept)?\\s*\\{");
  const boost::regex forwarder("^\\s*return vexo2[15]_\\w+\\([^;]*\\);\\s*$");
  int definitions = 0;
  for (fs::recursive_directory_iterator it(std::string(VEXO_TEST_SOURCE_ROOT) + "/src/vexolib"),
       end;
       it != end; ++it) {
    if (it->path().extension() != ".cpp") {
      continue;
    }
    const std::string text = ReadFileBytes(it->path().string());
    for (boost::sregex_iterator m(text.begin(), text.end(), definition), none; m != none; ++m) {
      ++definitions;
      const std::string name = (*m)[1].str();
      SCOPED_TRACE(it->path().filename().string() + ": " + name);
      EXPECT_TRUE((*m)[2].matched) << "not noexcept";
      // The body, up to its matching brace (macro lines end in backslashes).
      std::size_t at = static_cast<std::size_t>(m->position() + m->length());
      int depth = 1;
      std::string body;
      for (; at < text.size() && depth > 0; ++at) {
        depth += text[at] == '{' ? 1 : text[at] == '}' ? -1 : 0;
        if (depth > 0 && text[at] != '\\') {
          body += text[at];
        }
      }
      const bool guardedBody = body.find("guarded(") != std::string::npos ||
                               body.find("guarded<") != std::string::npos ||
                               body.find("guardedVoid(") != std::string::npos;
      EXPECT_TRUE(guardedBody || boost::regex_match(body, forwarder)) << body;
    }
  }
  // The table getters made by one macro each count once.
  EXPECT_GT(definitions, 50);
}

}  // namespace
}  // namespace vexotest
