// Uses SSE outside the counting loop's SSE2 version. (Never run.)
int main() {
    asm volatile("pxor %xmm0, %xmm0");
    return 0;
}
