#include "check/report.h"

#include "convert/layout_limits.h"
#include "convert/merge.h"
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
        case FindingKind::kNonAscii:
            return CheckKind::kNonAscii;
        case FindingKind::kMarginNumber:
            return CheckKind::kMarginNumber;
        case FindingKind::kNoLinefeed:
            break;
    }
    return CheckKind::kNoLinefeed;
}

}  // namespace

constexpr unsigned char kEscape = 0x1B;

FileReport::FileReport(Printer& printer, const ReportOptions& options, const char* name)
    : printer_(printer), options_(options) {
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
        if (cutPieces_ == 0) {
            cutCharColumn_ = f.charColumn;
            cutColumn_ = f.column;
        }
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
    c.charColumn = f.charColumn;
    c.value = f.value;
    c.page = f.page;
    c.to = f.to;
    c.printedColumn = f.printedColumn;
    c.learnt = f.marginLearnt;
    c.moved = f.pageBreakMoved;
    c.formFeedFirst = f.formFeedFirst;
    c.startsPage = f.lineStartsPage;
    c.codepoint = f.codepoint;
    c.bytes = f.sequenceBytes;
    c.escapedByte = f.escapedByte;
    c.escapeColumns = f.escapeColumns;
    c.pageBreakColumns = f.pageBreakColumns;
    c.trailingBlanks = f.trailingBlanks;
    c.margin = f.margin;
    c.digits = f.digits;
    c.digitCount = f.digitCount;
    report(c);
    // A formatter's text for a terminal, read the wrong way, gives a byte
    // finding wherever it bolds or underlines: one note says why.
    if (f.kind == FindingKind::kEscapedByte) {
        if (f.value == kBackspace && !options_.backspacesMerged) {
            note_once(CheckKind::kBackspaces, c);
        } else if (f.value == kEscape) {
            note_once(CheckKind::kEscapeSequence, c);
        }
    }
}

void FileReport::on_repair(const Repair& r) {
    ++repairs_[static_cast<size_t>(r.kind)];
    printer_.repair({&repair_info(r.kind), &r, options_.charColumns});
}

void FileReport::note_once(CheckKind kind, const CheckFinding& f) {
    if (noted_.test(static_cast<size_t>(kind))) return;
    noted_.set(static_cast<size_t>(kind));
    CheckFinding note;
    note.kind = kind;
    note.line = f.line;
    note.column = f.column;
    note.charColumn = f.charColumn;
    note.printedColumn = f.printedColumn;
    report(note);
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
        // A run that repairs the text may cut a line before the window
        // does, at a form feed; it says where the second piece begins.
        c.column = cutColumn_ != 0 ? cutColumn_ : kRawWindow + 1;
        c.charColumn = cutCharColumn_;
        c.printedColumn = 1;
    }
    report(c);
}

void FileReport::report(const CheckFinding& f) {
    if (options_.ignored.test(static_cast<size_t>(f.kind))) {
        return;
    }
    const KindInfo& kind = kind_info(f.kind);
    switch (kind.severity) {
        case Severity::kError:
            ++errors_;
            break;
        case Severity::kWarning:
            ++warnings_;
            break;
        case Severity::kNote:
            ++notes_;
            break;
    }
    printer_.finding({&kind, &f, options_.charColumns});
}

void FileReport::end_findings(const RunResult& run) {
    if (ended_) {
        return;
    }
    ended_ = true;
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
        // A document that is one page is often the output of a formatter
        // that was not asked for form feeds.
        if (run.state.split.formfeedCount == 0) {
            CheckFinding at;
            at.line = last.overflowLine;
            note_once(CheckKind::kNoFormFeed, at);
        }
    }
}

void FileReport::finish(const CheckedFile& file) {
    const RunResult& run = file.run;
    end_findings(run);
    const PageEnd last = last_page(run.state.pages);
    FileFigures figures;
    figures.lines = run.inputLines;
    // The line that a closing form feed leaves after the last page, which
    // holds nothing, is no page of the document.
    const bool emptyPage =
        last.lines == 1 && run.state.pages.closedPages > 0 && !lastPageStartText_;
    figures.pages = run.state.pages.closedPages + (last.lines > 0 && !emptyPage ? 1 : 0);
    figures.margin = run.state.checks.leftMargin;
    figures.errors = errors_;
    figures.warnings = warnings_;
    figures.notes = notes_;
    figures.readError = file.readError;
    figures.writeError = file.writeError;
    figures.output = file.output;
    figures.repairing = options_.repairing;
    for (size_t i = 0; i < kRepairKinds; ++i) figures.repairs[i] = repairs_[i];
    printer_.file_ends(figures);
}

}  // namespace folio
