zr_add_fuzz_target(swf_shapes LIBS zr_swftk)
