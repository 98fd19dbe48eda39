zr_add_fuzz_target(swf_text LIBS zr_swftk)
