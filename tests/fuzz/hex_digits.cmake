zr_add_fuzz_target(hex_digits LIBS zr_runtime)
