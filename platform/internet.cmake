# The Internet calls (platform/Internet.h) fetch pages through libcurl.
find_package(CURL REQUIRED)
target_link_libraries(NimbrelPlatform PRIVATE CURL::libcurl)
