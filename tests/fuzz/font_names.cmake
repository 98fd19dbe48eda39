zr_add_fuzz_target(font_names LIBS zr_ui)
