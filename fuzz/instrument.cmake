# The readers under test live in the libraries, not in the fuzz targets: build
# the libraries with coverage feedback and the same sanitizers.
foreach(lib NimbrelPlatform NimbrelHost afc_objects)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
endforeach()
