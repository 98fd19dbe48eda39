zr_add_fuzz_target(base64 LIBS zr_foundation)
