#ifndef STRINGA_STRINGA_H
#define STRINGA_STRINGA_H

#include <cstdint>
#include <string>

// Measures one text: its length and how often one character occurs in it.
// Each operation writes its result as one line on standard output.
class stringa {
public:
    // The length is stored as given; lunghezza() replaces it with the real one.
    stringa(std::string text, char sought, std::int32_t start_count, std::int32_t start_length);

    // Measures the text and writes "La tua stringa e lunga N caratteri".
    void lunghezza();

    // Adds the occurrences of the character among the first `dimensione`
    // bytes to the running count and writes "Il carattere 'c' appare N volte.".
    void ciclo();

private:
    std::string testo;
    char carattere;
    std::int32_t conteggio;
    std::int32_t dimensione;
};

#endif
