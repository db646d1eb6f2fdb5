// The converter: one run takes an input from its first byte to its last and
// writes the converted text, and gives back what it counted and how it ended.
#pragma once

#include <memory>

#include "convert/byte_io.h"
#include "convert/findings.h"
#include "convert/scan_state.h"

namespace folio {

/// What the caller decides for a run.
struct ConvertOptions {
    bool pageLengths = false;             ///< annotate the length of every closed page ("-p")
    bool notes = true;                    ///< write the annotation lines into the output
    FindingObserver* observer = nullptr;  ///< told of every finding, if given
    /// Among the findings of each line (`lineFindings`), the observer is
    /// told of every escaped and translated byte too; a caller that needs
    /// none of them spares the run looking for them.
    bool byteFindings = true;
    /// The margin removed from every line, in columns; -1 to learn it from
    /// the first line with text. 0 removes nothing.
    int64_t margin = -1;
    /// A backspace in a pass moves back a column, so that a byte struck over
    /// another merges with it as passes do; otherwise it is escaped.
    bool backspaces = false;
    /// The observer is told of the findings of each line with the byte of
    /// the input line that each is about, and of what the conversion changes
    /// in the text (digits taken with the margin, line numbers kept, a
    /// margin kept by a page break, a form feed that moves the page break,
    /// an underline over a blank). A caller that needs none of them spares
    /// every line the look.
    bool lineFindings = true;
    /// The findings of each line are told with their columns in characters
    /// too (`Finding::charColumn`); a caller that needs none spares every
    /// finding the count.
    bool charColumns = false;
    /// The text is repaired where the conversion knows what the author
    /// meant, rather than marked: a form feed's page break stands where it
    /// asks for it and takes no column, the margin is removed from every
    /// line and never takes the start of the text, an underline writes no
    /// "_" where the text has no character, tabs become blanks, typographic
    /// characters their ASCII form, and trailing blanks go. Each repair is
    /// told to the observer, and the findings of a repaired line are those
    /// of the text written. Every line then takes the general route.
    bool repair = false;
};

/// How a run ended, and what it counted up to there.
struct RunResult {
    enum Error : unsigned char {
        kNone,
        kTooManyFragments,  ///< a raw line holds a 50th CR
        kReadFailed,        ///< the input could not be read
        kWriteFailed,       ///< the output did not take every byte
    };
    Error error = kNone;
    int64_t errorLine = 0;       ///< the line the run stopped at, as the run counts lines
    int64_t errorInputLine = 0;  ///< the same, as the input's line, counted by LF
    int64_t inputLines = 0;      ///< the input's lines taken, counted by LF
    ScanState state;
};

struct ConverterBuffers;
class ReaderThread;
class WriterThread;

/// Owns the buffers of a run, made once, so that nothing is allocated while
/// converting. One converter converts one input at a time; converters on
/// different threads share nothing.
class Converter {
  public:
    /// Where the output is written: by a thread of the converter's own while
    /// the run converts what follows, or by the run itself. Both write the
    /// same bytes and end with the same error at the same line. Builds with
    /// FOLIO_ONE_THREAD write in the run's thread by default.
    enum class Writing { kOwnThread, kWriterThread };
    /// Where the input is read: by the run itself, or, past the first piece
    /// of an input that fills it and may be read ahead, by a thread of the
    /// converter's own while the run converts the piece before. Both read
    /// the same bytes and end with the same error at the same line.
    /// kReaderThreadIfSpare starts the reader thread only on a machine of
    /// more than two processors: on two, the three threads take turns on
    /// them and the run is slower than one that reads itself. Builds with
    /// FOLIO_ONE_THREAD read in the run's thread by default; builds with
    /// FOLIO_SMALL_BUFFERS start the reader thread on any machine, so that
    /// comparing them with the default build holds the reader to the run
    /// that reads itself wherever there are two processors.
    enum class Reading { kOwnThread, kReaderThread, kReaderThreadIfSpare };
    /// How the run and the writer or reader thread wait for each other: by
    /// sleeping until woken, or, once a run has streamed a few megabytes,
    /// by spinning a while first, so that the other seldom has to wake them.
    /// A wake costs the waker some 15 microseconds on a virtual machine, a
    /// tenth of a large file's time in all; spinning costs processor time
    /// that a machine with processors to spare has. kSpinFirstIfSpare spins
    /// only on a machine of more than two processors. Builds with
    /// FOLIO_SMALL_BUFFERS spin on any machine, so that comparing them with
    /// the default build holds the spinning threads to the others.
    enum class Waiting { kSleep, kSpinFirst, kSpinFirstIfSpare };
#if defined(FOLIO_ONE_THREAD)
    static constexpr Writing kDefaultWriting = Writing::kOwnThread;
    static constexpr Reading kDefaultReading = Reading::kOwnThread;
    static constexpr Waiting kDefaultWaiting = Waiting::kSleep;
#elif defined(FOLIO_SMALL_BUFFERS)
    static constexpr Writing kDefaultWriting = Writing::kWriterThread;
    static constexpr Reading kDefaultReading = Reading::kReaderThread;
    static constexpr Waiting kDefaultWaiting = Waiting::kSpinFirst;
#else
    static constexpr Writing kDefaultWriting = Writing::kWriterThread;
    static constexpr Reading kDefaultReading = Reading::kReaderThreadIfSpare;
    static constexpr Waiting kDefaultWaiting = Waiting::kSpinFirstIfSpare;
#endif

    /// Where a writer or reader thread cannot be started, the run writes or
    /// reads itself.
    explicit Converter(Writing writing = kDefaultWriting, Reading reading = kDefaultReading,
                       Waiting waiting = kDefaultWaiting);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    /// Converts all of `input` into `output`. After an error, what was
    /// converted before it has been handed to `output`, unless writing is
    /// what failed. Every byte is written before it returns. `output` is
    /// written from the writer thread, if there is one. After a failed write
    /// there, the run's figures count up to where it learnt of the failure,
    /// a buffer later than the one thread would. `input` is read from the
    /// reader thread, if there is one and the input may be read ahead; it is
    /// not read after `convert` returns.
    RunResult convert(ByteSource& input, ByteSink& output, const ConvertOptions& options);

  private:
    std::unique_ptr<ConverterBuffers> buffers_;
    std::unique_ptr<WriterThread> writer_;  ///< none where the run writes itself
    std::unique_ptr<ReaderThread> reader_;  ///< none where the run reads itself
};

}  // namespace folio
