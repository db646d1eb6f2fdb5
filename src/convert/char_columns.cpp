#include "convert/char_columns.h"

#include <cstring>

#include "convert/utf8.h"

namespace folio {

namespace {

/// The lead byte of a sequence of more than one byte, at the least.
constexpr unsigned char kFirstLead = 0xC0;

}  // namespace

CharColumns::CharColumns(const unsigned char* bytes, int len, const CharCarry& carry)
    : bytes_(bytes), len_(len), carried_(carry.chars) {
    if (carry.tailLen == 0) return;
    // The split sequence, whole if the piece goes on with it: one character,
    // whose last bytes begin the piece; else each of its bytes is one.
    unsigned char joined[6] = {};
    std::memcpy(joined, carry.tail, static_cast<size_t>(carry.tailLen));
    const int more = len < 3 ? len : 3;
    if (more > 0) std::memcpy(joined + carry.tailLen, bytes, static_cast<size_t>(more));
    const Utf8Sequence s = utf8_sequence(joined, static_cast<size_t>(carry.tailLen + more));
    if (s.valid) {
        // It begins before the piece, and its last bytes, here, are in its
        // column; the piece's own characters come after it.
        next_ = s.length - carry.tailLen;
        count_ = 1;
    } else {
        carried_ += carry.tailLen;
    }
}

int CharColumns::char_length(int offset) const {
    if (bytes_[offset] < 0x80) return 1;
    const Utf8Sequence s = utf8_sequence(bytes_ + offset, static_cast<size_t>(len_ - offset));
    return s.valid ? s.length : 1;
}

int64_t CharColumns::column_at(int offset) {
    offset = offset < 0 ? 0 : offset > len_ ? len_ : offset;
    // A byte inside a sequence is in the column of the character it is of.
    for (; filled_ <= offset; ++filled_) {
        if (filled_ != next_) {
            before_[filled_] = static_cast<uint16_t>(count_ - 1);
            continue;
        }
        // A character begins here, or the piece ends.
        before_[filled_] = static_cast<uint16_t>(count_);
        if (filled_ < len_) {
            ++count_;
            next_ += char_length(filled_);
        }
    }
    return carried_ + before_[offset] + 1;
}

CharCarry CharColumns::carry_on() {
    column_at(len_);
    CharCarry carry;
    carry.chars = carried_ + count_;
    // A sequence that the cut splits: a lead byte in the last three whose
    // bytes to the end are a start that a well-formed sequence could have.
    const int from = len_ > 3 ? len_ - 3 : 0;
    for (int j = len_ - 1; j >= from; --j) {
        if (bytes_[j] < kFirstLead) continue;
        const Utf8Sequence s = utf8_sequence(bytes_ + j, static_cast<size_t>(len_ - j));
        if (!s.valid && s.length == len_ - j) {
            carry.chars = carried_ + before_[j];
            carry.tailLen = len_ - j;
            std::memcpy(carry.tail, bytes_ + j, static_cast<size_t>(carry.tailLen));
        }
        break;
    }
    return carry;
}

}  // namespace folio
