zr_add_fuzz_target(api_args LIBS zr_runtime)
