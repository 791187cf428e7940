/* The cheapest program that writes what stringa writes through the C
 * library: the same lines, each flushed as it is written. */
#include "expected_lines.h"

#include <stdio.h>

int main(void) {
    size_t i;
    for (i = 0; i < sizeof expected_lines / sizeof expected_lines[0]; ++i) {
        fputs(expected_lines[i], stdout);
        fputc('\n', stdout);
        fflush(stdout);
    }
    return 0;
}
