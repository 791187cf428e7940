// The least program: the exe checks' known-bad exes that differ from the
// shipped one only in how they are linked.
int main() {
    return 0;
}
