// The SARIF report: one SARIF 2.1.0 log for the whole call, with a rule for
// each kind, a result for each finding as it comes, and a notification for
// each file that could not be read and each text of -o that could not be
// written, written with the call's end. Its columns are counted in Unicode
// code points, as the run declares.
#include <algorithm>
#include <string>
#include <string_view>

#include "check/json.h"
#include "check/printer.h"

#ifndef FOLIO_VERSION
#error "FOLIO_VERSION names the version of the build"
#endif

namespace folio {

namespace {

constexpr char kSchema[] = "https://json.schemastore.org/sarif-2.1.0.json";

/// The base of the references of absolute names: SARIF takes a reference
/// that begins with a slash as an error, so such a name is a reference from
/// the root of the file system, named by this base.
constexpr char kRootBase[] = "ROOT";

/// `name` as a relative URI reference, from the root for an absolute name.
/// Every byte but the unreserved ones and the slash is percent-encoded, so
/// that a colon never reads as a scheme, nor a '#' or '?' as the end of the
/// path.
std::string uri_reference(std::string_view name) {
    constexpr char kHex[] = "0123456789ABCDEF";
    name.remove_prefix(std::min(name.find_first_not_of('/'), name.size()));
    std::string uri;
    for (const char byte : name) {
        const unsigned char c = static_cast<unsigned char>(byte);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        if (unreserved) {
            uri += byte;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri;
}

class SarifPrinter : public Printer {
  public:
    explicit SarifPrinter(const PrinterStreams& streams) : to_(streams.report) { begin_log(); }

    bool counts_code_points() const override { return true; }

    void file_begins(const char* name) override {
        uri_ = uri_reference(name);
        fromRoot_ = name[0] == '/';
        anyFromRoot_ = anyFromRoot_ || fromRoot_;
    }

    void finding(const PrintedFinding& f) override {
        json_.begin_object();
        json_.key("ruleId");
        json_.string(f.kind->name);
        json_.key("level");
        json_.string(severity_name(f.kind->severity));
        json_.key("message");
        text_object(json_, f.message().text);
        json_.key("locations");
        json_.begin_array();
        json_.begin_object();
        json_.key("physicalLocation");
        json_.begin_object();
        artifact_location(json_);
        json_.key("region");
        json_.begin_object();
        json_.key("startLine");
        json_.number(f.line());
        if (f.codepoint_column() != 0) {
            json_.key("startColumn");
            json_.number(f.codepoint_column());
        }
        json_.end_object();
        json_.end_object();
        json_.end_object();
        json_.end_array();
        json_.end_object();
        write();
    }

    // The notifications wait for the call's end, where the invocation that
    // holds them is written. A text that could not be written is one at the
    // output's location; standard output has none.
    void file_ends(const FileFigures& file) override {
        if (file.readError != nullptr) {
            notification(file.readError, uri_, fromRoot_);
        }
        if (file.writeError == nullptr) {
            return;
        }
        if (std::string_view(file.output) == "-") {
            notification(("standard output: " + std::string(file.writeError)).c_str(), "", false);
            return;
        }
        const bool fromRoot = file.output[0] == '/';
        anyFromRoot_ = anyFromRoot_ || fromRoot;
        notification(file.writeError, uri_reference(file.output), fromRoot);
    }

    void call_ends(const CallFigures& call) override {
        json_.end_array();  // the results
        json_.key("columnKind");
        json_.string("unicodeCodePoints");
        if (anyFromRoot_) {
            json_.key("originalUriBaseIds");
            json_.begin_object();
            json_.key(kRootBase);
            json_.begin_object();
            json_.key("uri");
            json_.string("file:///");
            json_.end_object();
            json_.end_object();
        }
        json_.key("invocations");
        json_.begin_array();
        json_.begin_object();
        json_.key("executionSuccessful");
        json_.boolean(!call.failed);
        json_.key("toolExecutionNotifications");
        json_.value_text("[" + notesText_ + "]");
        json_.end_object();
        json_.end_array();
        json_.end_object();  // the run
        json_.end_array();
        json_.end_object();  // the log
        text_ += '\n';
        write();
    }

  private:
    static void text_object(JsonWriter& json, const char* text) {
        json.begin_object();
        json.key("text");
        json.string(text);
        json.end_object();
    }

    void artifact_location(JsonWriter& json) const { artifact_location(json, uri_, fromRoot_); }

    static void artifact_location(JsonWriter& json, const std::string& uri, bool fromRoot) {
        json.key("artifactLocation");
        json.begin_object();
        json.key("uri");
        json.string(uri);
        if (fromRoot) {
            json.key("uriBaseId");
            json.string(kRootBase);
        }
        json.end_object();
    }

    /// A notification of level error with `text`, at the artifact `uri`
    /// unless it is empty.
    void notification(const char* text, const std::string& uri, bool fromRoot) {
        notes_.begin_object();
        notes_.key("level");
        notes_.string("error");
        notes_.key("message");
        text_object(notes_, text);
        if (!uri.empty()) {
            notes_.key("locations");
            notes_.begin_array();
            notes_.begin_object();
            notes_.key("physicalLocation");
            notes_.begin_object();
            artifact_location(notes_, uri, fromRoot);
            notes_.end_object();
            notes_.end_object();
            notes_.end_array();
        }
        notes_.end_object();
    }

    void begin_log();
    void rules();

    void write() {
        std::fwrite(text_.data(), 1, text_.size(), to_);
        text_.clear();
    }

    std::FILE* to_;
    std::string uri_;           ///< the file's name as a URI reference
    bool fromRoot_ = false;     ///< the name is absolute: uri_ is from the root
    bool anyFromRoot_ = false;  ///< a name of the call was absolute
    std::string text_;          ///< the log's text not yet written
    JsonWriter json_{text_};    ///< the log, open until the call ends
    std::string notesText_;     ///< the notifications of the files not read
    JsonWriter notes_{notesText_};
};

// The log is open until the call ends: its results are written as they
// come, so that memory does not grow with them.
void SarifPrinter::begin_log() {
    json_.begin_object();
    json_.key("$schema");
    json_.string(kSchema);
    json_.key("version");
    json_.string("2.1.0");
    json_.key("runs");
    json_.begin_array();
    json_.begin_object();
    json_.key("tool");
    json_.begin_object();
    json_.key("driver");
    json_.begin_object();
    json_.key("name");
    json_.string("folio-check");
    json_.key("version");
    json_.string(FOLIO_VERSION);
    json_.key("semanticVersion");
    json_.string(FOLIO_VERSION);
    rules();
    json_.end_object();
    json_.end_object();
    json_.key("results");
    json_.begin_array();
    write();
}

void SarifPrinter::rules() {
    json_.key("rules");
    json_.begin_array();
    for (size_t i = 0; i < kCheckKinds; ++i) {
        const KindInfo& kind = kind_info(static_cast<CheckKind>(i));
        json_.begin_object();
        json_.key("id");
        json_.string(kind.name);
        json_.key("shortDescription");
        text_object(json_, kind.description);
        json_.key("fullDescription");
        text_object(json_, kind.description);
        json_.key("help");
        text_object(json_, kind.help);
        json_.key("defaultConfiguration");
        json_.begin_object();
        json_.key("level");
        json_.string(severity_name(kind.severity));
        json_.end_object();
        json_.end_object();
    }
    json_.end_array();
}

}  // namespace

std::unique_ptr<Printer> make_sarif_printer(const PrinterStreams& streams) {
    return std::make_unique<SarifPrinter>(streams);
}

}  // namespace folio
