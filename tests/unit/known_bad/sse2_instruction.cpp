// A program with one SSE2 instruction outside any SSE2 version of a
// function, as a fault in the baseline code would put it there: a CPU
// without SSE2 must stop it.
int main() {
    // NOLINTNEXTLINE(hicpp-no-assembler)
    __asm__ volatile("pcmpeqb %xmm0, %xmm0");
    return 0;
}
