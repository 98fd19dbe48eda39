zr_add_fuzz_target(tree LIBS zr_ui)
