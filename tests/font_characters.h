// The characters the page's glyphs are prepared for, from their list
// (web/font-characters.txt), read as the glyph tool reads it
// (platform/tools/prepare_glyphs.cpp): lines that begin with # are comments,
// every other line gives its characters, bytes as the game hands them to
// TextOutA.
#pragma once

#include <set>
#include <string>

namespace font_characters {

inline std::set<unsigned char> Parse(const std::string& list) {
    std::set<unsigned char> listed;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        if (list[start] != '#') listed.insert(list.begin() + start, list.begin() + end);
        start = end + 1;
    }
    return listed;
}

}  // namespace font_characters
