// The collection of real-world files beside the checkout: its folder and the files its
// manifest lists for one kind ("mpeg" or "wave"). Tests skip themselves where the
// folder is absent, so an absent manifest gives no files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sotto::testing {

inline std::filesystem::path realworld_folder() {
    return std::filesystem::path(SOTTO_SOURCE_DIR) / ".." / "shared" / "realworld";
}

// Manifest columns: file, source_repo, path, commit, size, sha1, kind.
inline std::vector<std::string> realworld_files(const std::string &kind) {
    std::ifstream manifest(realworld_folder() / "manifest.tsv");
    std::vector<std::string> files;
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string column; std::getline(fields, column, '\t');) columns.push_back(column);
        if (columns.size() >= 7 && columns[6] == kind) files.push_back(columns[0]);
    }
    return files;
}

} // namespace sotto::testing
