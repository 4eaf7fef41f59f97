#include "tools/compare/run/workspace.h"

#include <stdlib.h>

#include <cctype>
#include <stdexcept>
#include <system_error>

namespace apsp::compare {

namespace fs = std::filesystem;

Workspace::Workspace() {
    std::string pattern = (fs::temp_directory_path() / "apsp-compare-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory in " +
                                 fs::temp_directory_path().string());
    }
    root = pattern;
    fs::create_directory(inputs());
    fs::create_directory(work());
    fs::create_directory_symlink("../inputs", work() / "inputs");
}

Workspace::~Workspace() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string Workspace::add_network(const fs::path& file) {
    std::string base = file.filename().string();
    for (char& c : base) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            c = '_';
        }
    }
    if (base.empty()) {
        base = "network";
    }
    std::string name = base;
    for (int copy = 2; fs::exists(fs::symlink_status(inputs() / name)); ++copy) {
        name = std::to_string(copy) + "-" + base;
    }
    fs::create_symlink(fs::absolute(file), inputs() / name);
    return name;
}

}  // namespace apsp::compare
