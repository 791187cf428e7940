// Uses an MMX register, which the i686 baseline lacks.
int main() {
    asm volatile("pxor %%mm0, %%mm0\n\temms" ::: "mm0");
    return 0;
}
