#include "tools/compare/present/exporters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "tools/compare/model/schema.h"
#include "tools/compare/present/format.h"
#include "tools/compare/present/views.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

void write_csv(std::ostream& out, const std::vector<RunRecord>& records,
               const std::vector<Network>& networks) {
    out << "network,path,n,m,program,outcome,repeat,iterations,sum,seconds,"
           "seconds_per_iteration,work_per_iteration,child_seconds,wall_seconds,"
           "median_seconds_per_iteration,interval_low,interval_high,agrees,"
        << ratio_csv_header() << "\n";
    for (const RunRecord& record : records) {
        const Network& network = networks[record.network];
        const std::string head = csv_field(network.label) + "," + csv_field(network.path) + "," +
                                 std::to_string(network.facts.n) + "," +
                                 std::to_string(network.facts.m) + "," + record.program + "," +
                                 outcome_name(record.outcome) + ",";
        const std::string ratios =
            std::string(",") + csv_field(record.agreement) + "," + ratio_csv_cells(records, record);
        if (record.outcome != Outcome::ok) {
            out << head << ",,,,,,,,,,," << ratios.substr(1) << "\n";
            continue;
        }
        // The cell's median and its 95 % interval, per iteration, on each of its rows; empty
        // for a cell below the clock's resolution.
        const stats::CellSummary& summary = record.summary;
        std::string cell = ",,";
        if (summary.timing) {
            cell = number_text(summary.timing->median) + "," +
                   number_text(summary.timing->interval.low) + "," +
                   number_text(summary.timing->interval.high);
        }
        const auto measured = [](double value) {
            return value >= 0 ? number_text(value) : std::string();
        };
        for (std::size_t r = 0; r < record.samples.size(); ++r) {
            const Sample& sample = record.samples[r];
            // Empty for a reading below the clock's resolution.
            std::string per_iteration;
            if (r < summary.per_iteration.size() && summary.per_iteration[r].has_value()) {
                per_iteration = number_text(summary.per_iteration[r].value());
            }
            out << head << r + 1 << ',' << record.iterations << ',' << record.sum << ','
                << number_text(sample.seconds) << ',' << per_iteration << ','
                << (record.work_per_iteration ? std::to_string(*record.work_per_iteration) : "")
                << ',' << measured(sample.child_seconds) << ',' << measured(sample.wall_seconds)
                << ',' << cell << ratios << '\n';
        }
    }
}

void write_json(std::ostream& out, const Results& results) {
    out << results_text(results);
}

void write_markdown(std::ostream& out, const std::vector<RunRecord>& records,
                    const std::vector<Network>& networks) {
    const Table runs = runs_table(records, networks);
    print_markdown_table(out, runs.rows, runs.align);
    if (any_baseline(records)) {
        const Table ratios = ratios_table(records, networks);
        out << '\n' << ratios_heading << ":\n\n";
        print_markdown_table(out, ratios.rows, ratios.align);
        const Table libraries = library_ratios_table(records, networks);
        if (libraries.rows.size() > 1) {
            out << '\n' << library_ratios_heading << ":\n\n";
            print_markdown_table(out, libraries.rows, libraries.align);
        }
    }
}

namespace {

// Where the bytes of `path` go: the end of its chain of links.
fs::path final_target(const fs::path& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path), ec);
    return ec ? fs::absolute(path) : resolved;
}

bool is_special(const fs::path& target) {
    struct stat info {};
    return stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::string why_not_writable(const std::string& path) {
    const fs::path target = final_target(path);
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        return "it is a folder";
    }
    if (is_special(target)) {
        return access(target.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    }
    const fs::path folder = target.parent_path();
    if (!fs::is_directory(folder, ec)) {
        return "the folder " + folder.string() + " does not exist";
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write in " + folder.string() + ": " + std::strerror(errno);
    }
    if (fs::exists(target, ec) && access(target.c_str(), W_OK) != 0) {
        return std::strerror(errno);
    }
    return "";
}

struct Staged {
    fs::path target;
    fs::path temporary;  // empty: written straight to the target (a device or FIFO)
    std::string text;
};

void write_all(int fd, const std::string& text, const std::string& name) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            throw std::runtime_error("cannot write '" + name + "': " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

void check_outputs(const OutputFiles& files) {
    for (const std::string* path : {&files.csv, &files.json, &files.markdown}) {
        if (path->empty() || *path == "-") {
            continue;
        }
        const std::string why = why_not_writable(*path);
        if (!why.empty()) {
            throw std::runtime_error("cannot write '" + printable(*path) + "': " + why);
        }
    }
}

void write_outputs(const OutputFiles& files, const Results& results) {
    std::vector<Staged> staged;
    std::vector<const std::string*> to_stdout;
    const auto render = [&](const std::string& path, auto writer) {
        if (path.empty()) {
            return;
        }
        std::ostringstream text;
        writer(text);
        if (path == "-") {
            std::cout << text.str();
            return;
        }
        staged.push_back({final_target(path), {}, text.str()});
    };
    render(files.csv, [&](std::ostream& o) { write_csv(o, results.records, results.networks); });
    render(files.json, [&](std::ostream& o) { write_json(o, results); });
    render(files.markdown,
           [&](std::ostream& o) { write_markdown(o, results.records, results.networks); });
    std::cout.flush();

    // Every regular file is written under a temporary name first; then all are renamed.
    const auto discard = [&] {
        for (const Staged& s : staged) {
            if (!s.temporary.empty()) {
                unlink(s.temporary.c_str());
            }
        }
    };
    for (Staged& s : staged) {
        if (is_special(s.target)) {
            continue;
        }
        std::string pattern = (s.target.parent_path() /
                               (std::string(".") + s.target.filename().string() + ".tmp-XXXXXX"))
                                  .string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            const std::string why = std::strerror(errno);
            discard();
            throw std::runtime_error("cannot write '" + s.target.string() + "': " + why);
        }
        s.temporary = pattern;
        try {
            write_all(fd, s.text, s.target.string());
            if (fsync(fd) != 0) {
                throw std::runtime_error("cannot write '" + s.target.string() +
                                         "': " + std::strerror(errno));
            }
        } catch (...) {
            close(fd);
            discard();
            throw;
        }
        close(fd);
        // A new file gets the permissions a plain file would get; an existing one keeps its.
        struct stat old {};
        if (stat(s.target.c_str(), &old) == 0) {
            chmod(s.temporary.c_str(), old.st_mode & 07777);
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            chmod(s.temporary.c_str(), 0666 & ~mask);
        }
    }
    for (const Staged& s : staged) {
        if (s.temporary.empty()) {
            const int fd = open(s.target.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                throw std::runtime_error("cannot open '" + s.target.string() +
                                         "' for writing: " + std::strerror(errno));
            }
            try {
                write_all(fd, s.text, s.target.string());
            } catch (...) {
                close(fd);
                throw;
            }
            close(fd);
        } else if (rename(s.temporary.c_str(), s.target.c_str()) != 0) {
            const std::string why = std::strerror(errno);
            discard();
            throw std::runtime_error("cannot write '" + s.target.string() + "': " + why);
        }
    }
}

}  // namespace apsp::compare
