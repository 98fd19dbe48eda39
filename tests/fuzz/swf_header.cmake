zr_add_fuzz_target(swf_header LIBS zr_swftk)
