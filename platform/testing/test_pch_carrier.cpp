// Nothing of its own: the program that compiles the test programs' shared
// precompiled header (see CMakeLists.txt).
