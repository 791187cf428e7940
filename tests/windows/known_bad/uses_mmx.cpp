// Uses an MMX register, which the i686 baseline lacks. (Never run: the
// compiler, building for that baseline, may not be told of the register.)
int main() {
    asm volatile("pxor %mm0, %mm0\n\temms");
    return 0;
}
