# Only the decoding of property bytes, without the rest of the Qt backend.
zr_add_fuzz_target(x11_properties LIBS zr_platform_toolbox)
if(TARGET fuzz_x11_properties)
  target_sources(fuzz_x11_properties PRIVATE ${PROJECT_SOURCE_DIR}/platform/qt/X11Properties.cpp)
  target_include_directories(fuzz_x11_properties PRIVATE ${PROJECT_SOURCE_DIR})
endif()
