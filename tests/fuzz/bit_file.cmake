zr_add_fuzz_target(bit_file LIBS zr_foundation)
