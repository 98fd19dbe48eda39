zr_add_fuzz_target(bridge_url LIBS zr_runtime)
