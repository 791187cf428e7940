#include "stringa.h"

#include <cstddef>
#include <iostream>
#include <string_view>
#include <utility>

namespace {

// Counts the bytes of `bytes` equal to `sought`, modulo 2^32.
//
// The count is kept in a local rather than in the member: a store through
// an int32 member may alias the char data being read, which keeps the
// compiler from vectorising a loop that increments it in place. Short
// blocks with a byte-wide counter let each compare feed a byte lane.
std::uint32_t count_matches(std::string_view bytes, char sought) {
    constexpr std::size_t block = 255; // the most a byte-wide counter can hold
    std::uint32_t total = 0;
    while (!bytes.empty()) {
        const std::string_view chunk = bytes.substr(0, block);
        unsigned char in_chunk = 0;
        for (const char byte : chunk) {
            in_chunk = static_cast<unsigned char>(in_chunk + (byte == sought ? 1U : 0U));
        }
        total += in_chunk;
        bytes.remove_prefix(chunk.size());
    }
    return total;
}

} // namespace

stringa::stringa(std::string text, char sought, std::int32_t start_count, std::int32_t start_length)
    : testo(std::move(text)), carattere(sought), conteggio(start_count), dimensione(start_length) {}

void stringa::lunghezza() {
    // The length is kept in 32 bits: a text of more than INT32_MAX bytes
    // would keep only the low 32 bits of its length.
    dimensione = static_cast<std::int32_t>(testo.size());
    std::cout << "La tua stringa e lunga " << dimensione << " caratteri" << std::endl;
}

void stringa::ciclo() {
    // A length set by the constructor may exceed the text: stop at its end.
    const std::size_t wanted = dimensione > 0 ? static_cast<std::size_t>(dimensione) : 0;
    const std::string_view examined = std::string_view(testo).substr(0, wanted);

    // Wraps past INT32_MAX as 32-bit two's-complement addition does.
    conteggio =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(conteggio) + count_matches(examined, carattere));
    std::cout << "Il carattere '" << carattere << "' appare " << conteggio << " volte." << std::endl;
}
