// Text helpers: bounded copies into fixed-size arrays, letter case, numbers.
#pragma once
#include <cstdint>

// Copies at most size - 1 characters of src and terminates dst.
void copy_text(char* dst, const char* src, int size);
// Upper-cases the letters a-z in place.
void upper_case(char* s);
// c upper-cased when it is a letter a-z; any other value, an extended key
// code among them, as it is.
int upper_letter(int c);
// Appends ch to s, which has room for it.
void string_append_char(char* s, int ch);
// A decimal number as the old run-time's atol read it.
int32_t door_atol(const char* s);
// "s" after a number that is not 1, for "minute%s".
const char* plural_s(int n);
