zr_add_fuzz_target(app_prefs LIBS zr_authoring)
