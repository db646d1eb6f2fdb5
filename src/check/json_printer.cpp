// The JSON report: one object a file, on a line of its own (JSON Lines),
// each finding written as it comes, the file's figures at its end.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "check/json.h"
#include "check/printer.h"
#include "convert/layout_limits.h"

namespace folio {

namespace {

class JsonPrinter : public Printer {
  public:
    explicit JsonPrinter(const PrinterStreams& streams) : to_(streams.report) {}
    JsonPrinter(const JsonPrinter&) = delete;
    JsonPrinter& operator=(const JsonPrinter&) = delete;
    ~JsonPrinter() override {
        if (spill_ != nullptr) std::fclose(spill_);
    }

    void file_begins(const char* name) override {
        json_.begin_object();
        json_.key("file");
        json_.string(name);
        json_.key("findings");
        json_.begin_array();
        // Written at once, so that a report that cannot be written is known
        // before the text of -o takes the place of its file.
        write();
    }

    void finding(const PrintedFinding& f) override {
        json_.begin_object();
        json_.key("line");
        json_.number(f.line());
        json_.key("column");
        if (f.column() != 0) {
            json_.number(f.column());
        } else {
            json_.null();
        }
        json_.key("severity");
        json_.string(severity_name(f.kind->severity));
        json_.key("kind");
        json_.string(f.kind->name);
        json_.key("message");
        json_.string(f.message().text);
        json_.key("printed_column");
        if (f.finding->printedColumn != 0) {
            json_.number(f.finding->printedColumn);
        } else {
            json_.null();
        }
        figures(*f.finding);
        json_.end_object();
        write();
    }

    // The repairs of a file, which its object gives after its findings, are
    // kept as JSON text until its end: in memory, and past a megabyte in a
    // temporary file, so that memory does not grow with them.
    void repair(const PrintedRepair& r) override {
        JsonWriter repair(repairs_);
        if (anyRepair_) repairs_ += ',';
        anyRepair_ = true;
        repair.begin_object();
        repair.key("line");
        repair.number(r.line());
        repair.key("column");
        repair.number(r.column());
        repair.key("kind");
        repair.string(r.kind->name);
        repair.key("was");
        repair.string(bytes_of(r.repair->was, r.repair->wasLen));
        repair.key("written");
        repair.string(bytes_of(r.repair->written, r.repair->writtenLen));
        repair.end_object();
        if (repairs_.size() >= kKeptRepairBytes) spill_repairs();
    }

    void file_ends(const FileFigures& file) override {
        json_.end_array();
        if (file.repairing) {
            json_.key("repairs");
            json_.begin_array();
            write();
            write_spilled_repairs();
            text_ += repairs_;
            json_.end_array();
            repairs_.clear();
            anyRepair_ = false;
        }
        const std::pair<const char*, int64_t> figures[] = {
            {"lines", file.lines},   {"pages", file.pages},       {"margin", file.margin},
            {"errors", file.errors}, {"warnings", file.warnings}, {"notes", file.notes},
        };
        for (const auto& [name, value] : figures) {
            json_.key(name);
            json_.number(value);
        }
        for (const auto& [name, reason] :
             {std::pair{"read_error", file.readError}, std::pair{"write_error", file.writeError}}) {
            json_.key(name);
            if (reason != nullptr) {
                json_.string(reason);
            } else {
                json_.null();
            }
        }
        json_.end_object();
        text_ += '\n';
        write();
        json_.restart();
    }

    void call_ends(const CallFigures&) override {}

  private:
    /// The figures of a finding that its message words, so that scripts
    /// need not read them out of it.
    void figures(const CheckFinding& f) {
        auto field = [this](const char* name, int64_t value) {
            json_.key(name);
            json_.number(value);
        };
        switch (f.kind) {
            case CheckKind::kWidth:
                field("width", f.value);
                field("limit", kMaxColumns);
                break;
            case CheckKind::kPageLength:
                field("page", f.page);
                field("lines", f.value);
                field("limit", kMaxPageLines);
                break;
            case CheckKind::kCharacter:
                field("byte", f.value);
                break;
            case CheckKind::kNonAscii:
                field("byte", f.value);
                field("codepoint", f.codepoint);
                break;
            case CheckKind::kTranslated:
                field("byte", f.value);
                field("to", f.to);
                break;
            case CheckKind::kMargin:
                field("margin", f.margin);
                if (f.escapedByte >= 0) field("byte", f.escapedByte);
                break;
            case CheckKind::kMarginDigits:
            case CheckKind::kKeptMargin:
            case CheckKind::kMarginNumber:
                field("margin", f.margin);
                break;
            default:
                break;
        }
    }

    static std::string_view bytes_of(const unsigned char* bytes, int32_t len) {
        return len == 0 ? std::string_view()
                        : std::string_view(reinterpret_cast<const char*>(bytes),
                                           static_cast<size_t>(len));
    }

    /// Moves the repairs kept in memory to the temporary file, made at the
    /// first; where it cannot be made or written, they stay in memory.
    void spill_repairs() {
        if (spillFailed_) return;
        if (spill_ == nullptr && (spill_ = std::tmpfile()) == nullptr) {
            spillFailed_ = true;
            return;
        }
        if (std::fwrite(repairs_.data(), 1, repairs_.size(), spill_) != repairs_.size() ||
            std::fflush(spill_) != 0) {
            spillFailed_ = true;  // the bytes written past `spilled_` are not read back
            return;
        }
        spilled_ += repairs_.size();
        repairs_.clear();
    }

    /// Writes the repairs moved to the temporary file, and closes it.
    void write_spilled_repairs() {
        if (spill_ == nullptr) return;
        std::rewind(spill_);
        char buffer[64 * 1024];
        for (size_t left = spilled_; left > 0;) {
            const size_t got =
                std::fread(buffer, 1, left < sizeof buffer ? left : sizeof buffer, spill_);
            if (got == 0) break;
            std::fwrite(buffer, 1, got, to_);
            left -= got;
        }
        std::fclose(spill_);
        spill_ = nullptr;
        spilled_ = 0;
        spillFailed_ = false;
    }

    void write() {
        std::fwrite(text_.data(), 1, text_.size(), to_);
        text_.clear();
    }

    std::FILE* to_;
    std::string text_;  ///< JSON text not yet written
    /// The repairs kept in memory, at most: past it they go to a file.
    static constexpr size_t kKeptRepairBytes = 1024 * 1024;
    std::string repairs_;         ///< the file's repairs so far, as JSON text, separated by commas
    bool anyRepair_ = false;      ///< the file has a repair, in memory or in the file
    std::FILE* spill_ = nullptr;  ///< the file of the repairs before those in memory
    size_t spilled_ = 0;          ///< the bytes in it
    bool spillFailed_ = false;    ///< it could not be made or written: the rest stay in memory
    JsonWriter json_{text_};      ///< the file's object, open from its beginning to its end
};

}  // namespace

std::unique_ptr<Printer> make_json_printer(const PrinterStreams& streams) {
    return std::make_unique<JsonPrinter>(streams);
}

}  // namespace folio
