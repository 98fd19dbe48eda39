zr_add_fuzz_target(menu_family LIBS zr_runtime)
