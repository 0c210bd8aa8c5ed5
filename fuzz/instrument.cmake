# The readers under test live in the libraries, not in the fuzz targets: build
# the libraries with coverage feedback and the same sanitizers. Whatever links
# them (the workbench and its client, tests, benchmarks) then needs the
# sanitizer runtimes too, so the link option travels with the libraries.
foreach(lib NimbrelPlatform NimbrelHost afc_objects)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
endforeach()
foreach(lib NimbrelPlatform NimbrelHost NimbrelControls)
    target_link_options(${lib} PUBLIC -fsanitize=address,undefined)
endforeach()
