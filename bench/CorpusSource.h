#pragma once
// A large System RPL source made by repeating real ones: the *.s files of the
// folder $ORBELIN_CORPUS (in name order, each whole), over and over until the
// text has `bytes` bytes, cut after a line break. Without the folder, the
// generated library of RplLibrary.h stands in, and the program says so.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RplLibrary.h"

namespace orbelin {

inline std::string MakeCorpusSource(std::size_t bytes) {
    std::string corpus;
    if (const char* folder = std::getenv("ORBELIN_CORPUS"); folder && *folder) {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".s") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            corpus.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!corpus.empty() && corpus.back() != '\n') corpus.push_back('\n');
        }
    }
    if (corpus.empty()) {
        std::printf("ORBELIN_CORPUS names no folder of *.s sources: the generated library stands in\n");
        return MakeLibrary(static_cast<int>(bytes / 46));
    }
    std::string text;
    text.reserve(bytes + corpus.size());
    while (text.size() < bytes) text += corpus;
    text.resize(text.rfind('\n', bytes) + 1);
    return text;
}

}  // namespace orbelin
