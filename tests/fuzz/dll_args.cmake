zr_add_fuzz_target(dll_args LIBS zr_runtime)
