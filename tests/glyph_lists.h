// The two lists the page's glyphs are prepared from, web/font-requests.txt
// and web/font-characters.txt, read as the glyph tool reads them
// (platform/tools/prepare_glyphs.cpp): lines that begin with # are comments;
// in the characters' list every other line gives its characters, bytes as the
// game hands them to TextOutA.
#pragma once

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace glyph_lists {

// A list's lines but its comments and empty ones; none if it can't be read.
inline std::vector<std::string> Lines(const char* path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// Every byte the characters' list gives.
inline std::set<unsigned char> Characters(const char* path) {
    std::set<unsigned char> bytes;
    for (const std::string& line : Lines(path)) bytes.insert(line.begin(), line.end());
    return bytes;
}

}  // namespace glyph_lists
