zr_add_fuzz_target(swf_convert LIBS zr_swftk)
