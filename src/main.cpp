/*
 * Measures a fixed text before counting, because counting stops at the stored length.
 */
#include "stringa.h"

#include <string>

int main() {
    const std::string testo = "borvia nupa casavolla";
    stringa misura(testo, 'a', 0, 0);
    misura.lunghezza();
    misura.ciclo();
    return 0;
}
