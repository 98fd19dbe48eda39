zr_add_fuzz_target(hot_key LIBS zr_ui)
