zr_add_fuzz_target(sound_header LIBS zr_media)
