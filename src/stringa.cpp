#include "stringa.h"

#include "count_matches.h"

#include <cstddef>
#include <iostream>
#include <string_view>
#include <utility>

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
