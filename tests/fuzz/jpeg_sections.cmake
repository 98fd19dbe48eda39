zr_add_fuzz_target(jpeg_sections LIBS zr_media)
