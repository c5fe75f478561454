/* A small Windows console program that carries an icon group and a version block. */
#include <stdio.h>

int main(void) {
  puts("sample runs");
  return 0;
}
