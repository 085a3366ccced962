// Sanitizer settings of the test programs in the sanitizer build, also when
// they are run by hand. Every finding ends the program with an error; leaks
// are checked at exit, and stack use after return too (the host ends failing
// calls with longjmp, which AddressSanitizer follows).
extern "C" const char *__asan_default_options() {
    return "detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:"
           "check_initialization_order=1:halt_on_error=1";
}

extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
