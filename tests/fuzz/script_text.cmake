zr_add_fuzz_target(script_text LIBS zr_runtime)
