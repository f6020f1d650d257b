// A small program that platform tests start as a child:
//   lumora_helper args FILE ARG...   writes each ARG to FILE, NUL-terminated
//   lumora_helper sleep MS           sleeps, then exits 0
//   lumora_helper exit CODE          exits with CODE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "args") == 0) {
    FILE* f = fopen(argv[2], "wb");
    if (f == nullptr) return 2;
    for (int i = 3; i < argc; ++i) fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
    return fclose(f) == 0 ? 0 : 3;
  }
  if (argc == 3 && strcmp(argv[1], "sleep") == 0) {
    long ms = atol(argv[2]);
    timespec ts{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&ts, nullptr);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "exit") == 0) return atoi(argv[2]);
  return 1;
}
