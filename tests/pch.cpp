// The object the tests' precompiled header is made with (see CMakeLists.txt).
