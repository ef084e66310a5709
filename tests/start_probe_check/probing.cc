// SPDX-License-Identifier: MIT
// A program that asks the compiler runtime about the processor, as the
// counter search once did: it links the runtime's probe that runs at start.
int main() { return __builtin_cpu_supports("avx2") ? 0 : 1; }
