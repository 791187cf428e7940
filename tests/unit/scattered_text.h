#ifndef STRINGA_TESTS_SCATTERED_TEXT_H
#define STRINGA_TESTS_SCATTERED_TEXT_H

#include <cstddef>
#include <string>

// A text of `size` bytes of 'y' with 'x' at irregular places, the first and
// the last byte among them: long texts like this make the counting run over
// many blocks and vectors, and stop in the middle of one.
inline std::string scattered_text(std::size_t size) {
    std::string text(size, 'y');
    for (std::size_t i = 0; i < size; i += 1 + (i % 7)) {
        text[i] = 'x';
    }
    if (size > 0) {
        text.back() = 'x';
    }
    return text;
}

#endif
