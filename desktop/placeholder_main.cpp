/*
 * Prints to standard error that no application window is built, and exits with 1.
 */
#include <cstdio>

int main()
{
    std::fputs("Corvchime: the application window is not built yet; only the libraries and tests are.\n", stderr);
    return 1;
}
