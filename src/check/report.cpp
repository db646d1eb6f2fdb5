#include "check/report.h"

#include "convert/layout_limits.h"
#include "convert/pages.h"

namespace folio {

namespace {

long long whole(int64_t n) { return static_cast<long long>(n); }

const char* translation_name(unsigned char to) {
    return to == '\'' ? "an apostrophe" : to == '-' ? "a hyphen" : "another byte";
}

}  // namespace

FileReport::FileReport(std::FILE* to, ReportFormat format, bool quiet, const char* name)
    : to_(to), format_(format), quiet_(quiet), name_(name) {
    if (format_ == ReportFormat::kJson && !quiet_) {
        json_.begin_object();
        json_.key("file");
        json_.string(name_);
        json_.key("findings");
        json_.begin_array();
    }
}

void FileReport::on_finding(const Finding& f) {
    if (f.kind == FindingKind::kNoLinefeed) {
        if (cutPieces_ > 0 && f.line != cutLine_) {
            report_cut_line(false);
        }
        cutLine_ = f.line;
        cutAtEnd_ = f.value != 0;
        cutFormFeedLast_ = f.formFeedLast;
        ++cutPieces_;
        return;
    }
    // The pieces of a cut line are all seen before a later line's finding;
    // an earlier line's, such as the page that a page break in the line
    // closes, may come between them.
    if (cutPieces_ > 0 && f.line > cutLine_) {
        report_cut_line(false);
    }
    Reported r;
    r.line = f.line;
    r.column = f.column;
    r.message[0] = '\0';
    switch (f.kind) {
        case FindingKind::kWidth:
            r.kind = "width";
            r.error = true;
            break;
        case FindingKind::kMargin:
            r.kind = "margin";
            r.error = true;
            break;
        case FindingKind::kEscapedByte:
            r.kind = "character";
            r.error = true;
            break;
        case FindingKind::kTranslatedByte:
            r.kind = "translated";
            r.error = false;
            break;
        case FindingKind::kPageLength:
            r.kind = "page-length";
            r.error = true;
            break;
        case FindingKind::kNoLinefeed:
            return;  // counted above
    }
    if (!quiet_) {
        write_message(f, r.message, sizeof r.message);
    }
    report(r);
}

void FileReport::write_message(const Finding& f, char* to, size_t size) {
    switch (f.kind) {
        case FindingKind::kWidth:
            std::snprintf(to, size, "line is %lld columns wide (limit %d)", whole(f.value),
                          kMaxColumns);
            break;
        case FindingKind::kMargin:
            std::snprintf(to, size, "left margin holds text in column %lld; the line is kept whole",
                          whole(f.column));
            break;
        case FindingKind::kEscapedByte:
            std::snprintf(to, size, "byte 0x%02x is not printable ASCII",
                          static_cast<unsigned>(f.value));
            break;
        case FindingKind::kTranslatedByte:
            std::snprintf(to, size, "byte 0x%02x is written as %s (0x%02x)",
                          static_cast<unsigned>(f.value), translation_name(f.to),
                          static_cast<unsigned>(f.to));
            break;
        case FindingKind::kPageLength:
            std::snprintf(to, size, "page %lld has %lld lines (limit %d)", whole(f.page),
                          whole(f.value), kMaxPageLines);
            break;
        case FindingKind::kNoLinefeed:
            break;
    }
}

void FileReport::report_cut_line(bool atEnd) {
    Reported r{};
    r.kind = "no-linefeed";
    r.error = false;
    r.line = cutLine_;
    // Each piece but the last ends without LF; at the end of the input the
    // last one does too.
    const int64_t pieces = atEnd ? cutPieces_ : cutPieces_ + 1;
    cutPieces_ = 0;
    // A form feed that ends the input ends its last line as a linefeed
    // would: printed documents often end so.
    if (atEnd && cutFormFeedLast_) {
        atEnd = false;
        if (pieces == 1) {
            return;
        }
    }
    if (pieces == 1) {
        std::snprintf(r.message, sizeof r.message, "last line has no linefeed");
    } else {
        std::snprintf(r.message, sizeof r.message,
                      "no linefeed within %d bytes: the line is cut into %lld pieces%s", kRawWindow,
                      whole(pieces), atEnd ? ", the last without linefeed" : "");
    }
    report(r);
}

void FileReport::report(const Reported& r) {
    ++(r.error ? errors_ : warnings_);
    if (quiet_) {
        return;
    }
    const char* const severity = r.error ? "error" : "warning";
    if (format_ == ReportFormat::kText) {
        if (r.column != 0) {
            std::fprintf(to_, "%s:%lld:%lld: %s: %s [%s]\n", name_, whole(r.line), whole(r.column),
                         severity, r.message, r.kind);
        } else {
            std::fprintf(to_, "%s:%lld: %s: %s [%s]\n", name_, whole(r.line), severity, r.message,
                         r.kind);
        }
        return;
    }
    json_.begin_object();
    json_.key("line");
    json_.number(r.line);
    json_.key("column");
    if (r.column != 0) {
        json_.number(r.column);
    } else {
        json_.null();
    }
    json_.key("severity");
    json_.string(severity);
    json_.key("kind");
    json_.string(r.kind);
    json_.key("message");
    json_.string(r.message);
    json_.end_object();
    std::fwrite(jsonText_.data(), 1, jsonText_.size(), to_);
    jsonText_.clear();
}

void FileReport::finish(const CheckedFile& file) {
    const RunResult& run = file.run;
    if (cutPieces_ > 0) {
        report_cut_line(run.error == RunResult::kNone && cutAtEnd_);
    }
    if (run.error == RunResult::kTooManyFragments) {
        Reported r{};
        r.kind = "overstrike";
        r.error = true;
        r.line = run.errorInputLine;
        std::snprintf(r.message, sizeof r.message,
                      "line has a %dth carriage return (limit %d); the file is checked no further",
                      kMaxFragments, kMaxFragments - 1);
        report(r);
    }
    // A page break never closes the last page: it is checked here, by the
    // same rule as every other page.
    const PageEnd last = last_page(run.state.pages);
    if (run.error == RunResult::kNone && last.tooLong) {
        on_finding(page_finding(last));
    }
    if (format_ != ReportFormat::kJson || quiet_) {
        return;
    }
    json_.end_array();
    json_.key("lines");
    json_.number(run.inputLines);
    json_.key("pages");
    json_.number(run.state.pages.closedPages + (last.lines > 0 ? 1 : 0));
    json_.key("margin");
    json_.number(run.state.checks.leftMargin);
    json_.key("errors");
    json_.number(errors_);
    json_.key("warnings");
    json_.number(warnings_);
    json_.key("read_error");
    if (file.readError != nullptr) {
        json_.string(file.readError);
    } else {
        json_.null();
    }
    json_.end_object();
    jsonText_ += '\n';
    std::fwrite(jsonText_.data(), 1, jsonText_.size(), to_);
    jsonText_.clear();
}

}  // namespace folio
