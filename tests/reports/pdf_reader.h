// PDF files read back with poppler's tools (pdfinfo, pdftotext): the page count, the text,
// and the words of each page with their boxes. Header only.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/run_command.h"

// What a tool printed; whether it succeeded shows in that.
inline std::string RunTool(const std::string& command) { return RunCommand(command).output; }

inline int PdfPages(const std::string& pdf) {
  const std::string info = RunTool("pdfinfo '" + pdf + "' 2>/dev/null");
  std::smatch m;
  if (!std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) return -1;
  return std::stoi(m[1]);
}

inline std::string PdfText(const std::string& pdf) {
  return RunTool("pdftotext -layout '" + pdf + "' - 2>/dev/null");
}

inline int Occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    const size_t end = at + word.size();
    const bool after = end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (before && after) n++;
  }
  return n;
}

// One word of a printed page as poppler places it, in points.
struct PdfWord {
  double x0, y0, x1, y1;
  std::string text;
};

// The words of each page of a PDF file, read back with `pdftotext -bbox`.
inline std::vector<std::vector<PdfWord>> PdfWords(const std::string& pdf) {
  std::vector<std::vector<PdfWord>> pages;
  const std::string html = RunTool("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  static const std::regex word(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
      "yMax=\"([-0-9.]+)\">([^<]*)</word>");
  size_t at = 0;
  while (at < html.size()) {
    size_t end = html.find('\n', at);
    if (end == std::string::npos) end = html.size();
    const std::string line = html.substr(at, end - at);
    at = end + 1;
    std::smatch m;
    if (line.find("<page ") != std::string::npos) {
      pages.emplace_back();
    } else if (!pages.empty() && std::regex_search(line, m, word)) {
      pages.back().push_back(
          PdfWord{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
  }
  return pages;
}

// The pairs of words of one page that overlap, touch, or stand closer side by side than
// a thin space (a fifth of their height; the blank inside a text is wider), so that they
// read as one.
inline std::vector<std::string> TouchingWords(const std::vector<PdfWord>& words) {
  std::vector<std::string> pairs;
  for (size_t i = 0; i < words.size(); i++) {
    for (size_t j = i + 1; j < words.size(); j++) {
      const PdfWord &a = words[i], &b = words[j];
      const double gap = 0.1 * std::min(a.y1 - a.y0, b.y1 - b.y0);
      if (a.x0 - gap <= b.x1 + gap && b.x0 - gap <= a.x1 + gap && a.y0 <= b.y1 && b.y0 <= a.y1)
        pairs.push_back("'" + a.text + "' at " + std::to_string(a.x0) + "," +
                        std::to_string(a.y0) + " and '" + b.text + "' at " + std::to_string(b.x0) +
                        "," + std::to_string(b.y0));
    }
  }
  return pairs;
}

// Where a printed row of column titles (given in their order, each of one or more
// words) holds a title closer to the one before it than a blank: they would read as one
// phrase. A title that is not on the row at all is reported too.
inline std::vector<std::string> CrowdedTitles(const std::vector<PdfWord>& page,
                                              const std::vector<std::string>& titles,
                                              double blank) {
  std::vector<std::string> faults;
  std::vector<std::vector<std::string>> split;
  for (const std::string& title : titles) {
    std::vector<std::string> words;
    for (size_t at = 0; at < title.size();) {
      const size_t end = std::min(title.find(' ', at), title.size());
      words.push_back(title.substr(at, end - at));
      at = end + 1;
    }
    split.push_back(words);
  }
  // The row: the line of the page whose words, left to right, hold every title in turn.
  for (const PdfWord& anchor : page) {
    std::vector<PdfWord> row;
    for (const PdfWord& w : page)
      if (std::abs(w.y0 - anchor.y0) < 0.5) row.push_back(w);
    std::sort(row.begin(), row.end(),
              [](const PdfWord& a, const PdfWord& b) { return a.x0 < b.x0; });
    std::vector<std::pair<double, double>> spans;  // each title's left and right
    size_t k = 0;
    for (const std::vector<std::string>& words : split) {
      while (k + words.size() <= row.size()) {
        bool match = true;
        for (size_t i = 0; i < words.size() && match; i++) match = row[k + i].text == words[i];
        if (match) break;
        k++;
      }
      if (k + words.size() > row.size()) break;
      spans.emplace_back(row[k].x0, row[k + words.size() - 1].x1);
      k += words.size();
    }
    if (spans.size() != titles.size()) continue;
    for (size_t i = 1; i < spans.size(); i++) {
      const double gap = spans[i].first - spans[i - 1].second;
      if (gap < blank)
        faults.push_back("'" + titles[i - 1] + "' and '" + titles[i] + "' stand " +
                         std::to_string(gap) + " pt apart, a blank is " + std::to_string(blank));
    }
    return faults;
  }
  faults.push_back("no row holds the titles, in order, from '" + titles.front() + "'");
  return faults;
}
