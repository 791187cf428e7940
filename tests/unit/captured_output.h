#ifndef STRINGA_TESTS_CAPTURED_OUTPUT_H
#define STRINGA_TESTS_CAPTURED_OUTPUT_H

#include "cout_redirect.h"

#include <doctest/doctest.h>

#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// Takes the place of std::cout's buffer for its lifetime and records what is
// written, split at every flush: each element of flushed() is what reached
// the stream between two flushes.
class captured_output {
public:
    // Everything written, flushed or not.
    [[nodiscard]] std::string text() const {
        std::string all;
        for (const std::string& piece : recorder_.flushed) {
            all += piece;
        }
        return all + recorder_.pending;
    }

    [[nodiscard]] const std::vector<std::string>& flushed() const { return recorder_.flushed; }

    // Written but not yet flushed.
    [[nodiscard]] const std::string& pending() const { return recorder_.pending; }

private:
    struct recorder : std::streambuf {
        std::vector<std::string> flushed;
        std::string pending;

    protected:
        int_type overflow(int_type ch) override {
            if (!traits_type::eq_int_type(ch, traits_type::eof())) {
                pending += traits_type::to_char_type(ch);
            }
            return traits_type::not_eof(ch);
        }
        std::streamsize xsputn(const char_type* s, std::streamsize n) override {
            pending.append(s, static_cast<std::size_t>(n));
            return n;
        }
        int sync() override {
            flushed.push_back(pending);
            pending.clear();
            return 0;
        }
    };

    recorder recorder_;
    cout_redirect redirect_{&recorder_};
};

// Shows a failed comparison of flushed() as the pieces it holds, each in
// quotes, with line ends, NULs and bytes outside printable ASCII escaped.
template <> struct doctest::StringMaker<std::vector<std::string>> {
    static doctest::String convert(const std::vector<std::string>& pieces) {
        std::string shown = "{";
        for (const std::string& piece : pieces) {
            shown += shown.size() > 1 ? ", \"" : "\"";
            for (const char byte : piece) {
                const auto code = static_cast<unsigned char>(byte);
                if (byte == '\n') {
                    shown += "\\n";
                } else if (byte == '"' || byte == '\\') {
                    shown += '\\';
                    shown += byte;
                } else if (code < 0x20 || code > 0x7E) {
                    constexpr std::string_view hex_digits = "0123456789ABCDEF";
                    shown += "\\x";
                    shown += hex_digits[code >> 4U];
                    shown += hex_digits[code & 0xFU];
                } else {
                    shown += byte;
                }
            }
            shown += '"';
        }
        shown += "}";
        return shown.c_str();
    }
};

#endif
