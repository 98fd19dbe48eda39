zr_add_fuzz_target(swf_movie LIBS zr_swftk)
