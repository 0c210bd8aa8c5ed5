# The software GDI draws text through FreeType and writes screenshots with libpng.
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
target_link_libraries(NimbrelPlatform PRIVATE PNG::PNG Freetype::Freetype)
