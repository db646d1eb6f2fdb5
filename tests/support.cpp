#include "support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "folio/summary.h"

using namespace folio;

std::string read_all(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string bytes;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}

namespace {

/// Prints folio's warnings, and gathers the findings if asked.
class Gather : public FindingObserver {
  public:
    Gather(std::vector<Finding>& findings, bool keep, std::FILE* warnings)
        : findings_(findings), keep_(keep), warnings_(warnings, "in.txt") {}
    void on_finding(const Finding& f) override {
        warnings_.on_finding(f);
        if (keep_) findings_.push_back(f);
    }

  private:
    std::vector<Finding>& findings_;
    bool keep_;
    LinefeedWarnings warnings_;
};

}  // namespace

Conversion convert(std::string_view input, const ConvertSetup& setup) {
    Conversion c;
    Converter converter;
    MemorySource source(input, setup.readFails);
    MemorySink sink(c.output, setup.outputCapacity);
    std::FILE* warnings = std::tmpfile();
    Gather gather(c.findings, setup.observe, warnings);
    ConvertOptions options;
    options.pageLengths = setup.pageLengths;
    options.notes = setup.notes;
    options.observer = &gather;
    options.byteFindings = setup.observe;
    const RunResult r = converter.convert(source, sink, options);
    c.printed = read_all(warnings);
    std::fclose(warnings);
    c.state = r.state;
    c.error = r.error;
    c.errorLine = r.errorLine;
    return c;
}

Conversion convert(std::string_view input, bool pageLengths) {
    ConvertSetup setup;
    setup.pageLengths = pageLengths;
    return convert(input, setup);
}

const std::string kAbnormal = "quill: Abnormal termination\n";

std::string one_line_summary(const std::string& in, const std::string& out) {
    return "\nInput file:      " + in + "\nOutput file:     " + out +
           "\nCols removed:    0\n"
           "Total lines:     1\n"
           "Longest line:    1 columns on 1 lines\n"
           "Total pages:     0\n"
           "Longest page:    0 lines on 0 pages\n"
           "\nNO ERRORS\n\n";
}

std::string repeat(std::string_view unit, size_t count) {
    std::string s;
    s.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i) {
        s += unit;
    }
    return s;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "folio-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary folder";
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::pair<std::string, std::string>> folder_contents(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_directory()) {
            files.emplace_back(name + "/", "");
        } else {
            files.emplace_back(name, read_file(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

Process run_folio(const fs::path& dir, const std::vector<std::string>& args, const char* stdoutFile,
                  const std::vector<int>& closed) {
    Process p;
    int outPipe[2];
    if (pipe(outPipe) != 0) {
        ADD_FAILURE() << "no pipe";
        return p;
    }
    std::FILE* errFile = std::tmpfile();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(FOLIO_BINARY));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        if (stdoutFile != nullptr) {
            const int fd = open(stdoutFile, O_WRONLY);
            if (fd < 0) {
                _exit(127);
            }
            dup2(fd, STDOUT_FILENO);
        } else {
            dup2(outPipe[1], STDOUT_FILENO);
        }
        dup2(fileno(errFile), STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        for (const int fd : closed) {
            close(fd);
        }
        execv(FOLIO_BINARY, argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    char chunk[4096];
    ssize_t got;
    while ((got = read(outPipe[0], chunk, sizeof chunk)) > 0) {
        p.out.append(chunk, static_cast<size_t>(got));
    }
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.err = read_all(errFile);
    std::fclose(errFile);
    return p;
}
