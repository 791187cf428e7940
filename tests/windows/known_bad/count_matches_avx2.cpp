// A version of the counting loop named as the SSE2 one, but using AVX2
// besides SSE2. (Never run.)
void count_matches_sse2();
void count_matches_sse2() {
    asm volatile("pxor %xmm0, %xmm0\n\tvpxor %ymm0, %ymm0, %ymm0");
}

int main() {
    count_matches_sse2();
    return 0;
}
