/*
 * Scans a property list from left to right and picks out the text of one key. proplist_text_value
 * takes pair after pair from the reader until only white space is left, and the reader keeps its
 * place in one index that only moves forward. The scan can't stop at the first match, as a later
 * pair may replace it and a malformed one makes the whole list count for nothing.
 */
#include "platform/proplist_text.h"

namespace sotto::platform {

namespace {

constexpr std::string_view HEX_PREFIX = "hex:";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

class ListReader {
public:
    explicit ListReader(std::string_view text) : text_(text) {}

    bool at_end() {
        skip_space();
        return at_ == text_.size();
    }

    // One `key=value` pair; false when the text is malformed there.
    bool read_pair(std::string &key, std::string &value, bool &binary) {
        skip_space();
        const std::size_t key_start = at_;
        while (at_ < text_.size() && !is_space(text_[at_]) && text_[at_] != '=') {
            ++at_;
        }
        key.assign(text_.substr(key_start, at_ - key_start));
        skip_space();
        // White space may stand around the sign, so `a = b` passes, while `=b` and a lone `a`
        // fail.
        if (key.empty() || at_ == text_.size() || text_[at_] != '=') {
            return false;
        }
        ++at_;
        skip_space();
        if (at_ == text_.size()) {
            return false;
        }
        // Looks at the raw text, quote included: `a=hex:00` is binary, but `a="hex:00"` is text.
        binary = text_.substr(at_).starts_with(HEX_PREFIX);
        const char quote = text_[at_];
        return quote == '\'' || quote == '"' ? read_quoted(quote, value) : read_bare(value);
    }

private:
    void skip_space() {
        while (at_ < text_.size() && is_space(text_[at_])) {
            ++at_;
        }
    }

    bool read_quoted(char quote, std::string &value) {
        value.clear();
        for (++at_; at_ < text_.size(); ++at_) {
            char c = text_[at_];
            if (c == quote) {
                // Steps past the quote, where the next pair may begin at once: `a='1'b=2` holds
                // two pairs.
                ++at_;
                return true;
            }
            if (c == '\\') {
                if (++at_ == text_.size()) {
                    return false;
                }
                c = text_[at_];
            }
            value.push_back(c);
        }
        return false; // no closing quote
    }

    bool read_bare(std::string &value) {
        const std::size_t start = at_;
        while (at_ < text_.size() && !is_space(text_[at_])) {
            if (text_[at_] == '\\') {
                return false;
            }
            ++at_;
        }
        value.assign(text_.substr(start, at_ - start));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<std::string> proplist_text_value(std::string_view list, std::string_view key) {
    ListReader reader(list);
    std::optional<std::string> found;
    std::string pair_key;
    std::string value;
    bool binary = false;
    while (!reader.at_end()) {
        if (!reader.read_pair(pair_key, value, binary)) {
            return std::nullopt;
        }
        if (pair_key == key) {
            // A binary pair also replaces an earlier match: `a=1 a=hex:00` gives nothing for `a`.
            found = binary ? std::nullopt : std::optional<std::string>(value);
        }
    }
    return found;
}

} // namespace sotto::platform
