// A standard header, but a POSIX call.
#include <locale.h>

locale_t Posix() { return newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0)); }
