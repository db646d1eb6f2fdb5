#include "check/report.h"

#include "convert/layout_limits.h"
#include "convert/pages.h"

namespace folio {

namespace {

/// The kind of a finding of the converter's own.
CheckKind check_kind(FindingKind kind) {
    switch (kind) {
        case FindingKind::kWidth:
            return CheckKind::kWidth;
        case FindingKind::kMargin:
            return CheckKind::kMargin;
        case FindingKind::kEscapedByte:
            return CheckKind::kCharacter;
        case FindingKind::kTranslatedByte:
            return CheckKind::kTranslated;
        case FindingKind::kPageLength:
            return CheckKind::kPageLength;
        case FindingKind::kMarginDigits:
            return CheckKind::kMarginDigits;
        case FindingKind::kLineNumber:
            return CheckKind::kLineNumber;
        case FindingKind::kKeptMargin:
            return CheckKind::kKeptMargin;
        case FindingKind::kFormFeed:
            return CheckKind::kFormFeed;
        case FindingKind::kUnderlineBlank:
            return CheckKind::kUnderlineBlank;
        case FindingKind::kNoLinefeed:
            break;
    }
    return CheckKind::kNoLinefeed;
}

}  // namespace

FileReport::FileReport(Printer& printer, const IgnoredKinds& ignored, const char* name)
    : printer_(printer), ignored_(ignored) {
    printer_.file_begins(name);
}

void FileReport::on_finding(const Finding& f) {
    // The pieces of a cut line are all seen before a later line's finding;
    // an earlier line's, such as the page that a page break in the line
    // closes, may come between them.
    if (cutPieces_ > 0 && f.line > cutLine_) {
        report_cut_line(false);
    }
    if (f.kind == FindingKind::kNoLinefeed) {
        cutLine_ = f.line;
        cutAtEnd_ = f.value != 0;
        cutFormFeedLast_ = f.formFeedLast;
        ++cutPieces_;
        return;
    }
    CheckFinding c;
    c.kind = check_kind(f.kind);
    c.line = f.line;
    c.column = f.column;
    c.value = f.value;
    c.page = f.page;
    c.to = f.to;
    c.printedColumn = f.printedColumn;
    c.learnt = f.marginLearnt;
    c.moved = f.pageBreakMoved;
    c.codepoint = f.codepoint;
    c.bytes = f.sequenceBytes;
    c.escapeColumns = f.escapeColumns;
    c.pageBreakColumns = f.pageBreakColumns;
    c.margin = f.margin;
    report(c);
}

void FileReport::report_cut_line(bool atEnd) {
    CheckFinding c;
    c.kind = CheckKind::kNoLinefeed;
    c.line = cutLine_;
    // Each piece but the last ends without LF; at the end of the input the
    // last one does too.
    c.value = atEnd ? cutPieces_ : cutPieces_ + 1;
    cutPieces_ = 0;
    // A form feed that ends the input ends its last line as a linefeed
    // would: printed documents often end so.
    if (atEnd && cutFormFeedLast_) {
        atEnd = false;
        if (c.value == 1) {
            return;
        }
    }
    c.atEnd = atEnd;
    // A cut line is opened where the window cut it: at the first byte of
    // its second piece, the first of its own line in the converted text.
    if (c.value > 1) {
        c.column = kRawWindow + 1;
        c.printedColumn = 1;
    }
    report(c);
}

void FileReport::report(const CheckFinding& f) {
    if (ignored_.test(static_cast<size_t>(f.kind))) {
        return;
    }
    const KindInfo& kind = kind_info(f.kind);
    ++(kind.severity == Severity::kError ? errors_ : warnings_);
    printer_.finding({&kind, &f});
}

void FileReport::finish(const CheckedFile& file) {
    const RunResult& run = file.run;
    if (cutPieces_ > 0) {
        report_cut_line(run.error == RunResult::kNone && cutAtEnd_);
    }
    if (run.error == RunResult::kTooManyFragments) {
        CheckFinding c;
        c.kind = CheckKind::kOverstrike;
        c.line = run.errorInputLine;
        report(c);
    }
    // A page break never closes the last page: it is checked here, by the
    // same rule as every other page.
    const PageEnd last = last_page(run.state.pages);
    if (run.error == RunResult::kNone && last.tooLong) {
        on_finding(page_finding(last));
    }
    FileFigures figures;
    figures.lines = run.inputLines;
    figures.pages = run.state.pages.closedPages + (last.lines > 0 ? 1 : 0);
    figures.margin = run.state.checks.leftMargin;
    figures.errors = errors_;
    figures.warnings = warnings_;
    figures.readError = file.readError;
    printer_.file_ends(figures);
}

}  // namespace folio
