/* The cheapest program that writes what stringa writes through the C
 * library: the same two lines, each flushed as it is written. */
#include <stdio.h>

int main(void) {
    fputs("La tua stringa e lunga 21 caratteri\n", stdout);
    fflush(stdout);
    fputs("Il carattere 'a' appare 5 volte.\n", stdout);
    fflush(stdout);
    return 0;
}
