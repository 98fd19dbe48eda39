zr_add_fuzz_target(edit_field LIBS zr_ui)
