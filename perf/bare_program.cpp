// The yardstick of the process-start benchmark: a C++ program that starts, writes a line and
// ends.
#include <iostream>

int main() { std::cout << "0 passed\n"; }
