zr_add_fuzz_target(dispatch LIBS zr_runtime)
