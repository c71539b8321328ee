// Leaks inside outside libraries that the leak checker is told to let
// through; linked into every program of a build with the address sanitizer.
// The checker asks its programs for these by this function's name; they come
// beside the suppression file the test runs name (asan_suppressions.txt), which
// the leak checker cannot share because it takes only leak entries.
//
// OpenCSD 1.3.3's C API allocates the element-output object of
// ocsd_dt_set_gen_elem_outfn and hands it only to the tree's decoders, while
// ocsd_destroy_dcd_tree deletes it from a tree field that is no longer set:
// 32 bytes per decode tree stay behind inside the library whatever its caller
// does. CoresightDecoder makes one tree per sample manager and destroys it
// with the manager.
//
// The project builds with hidden symbols; the checker finds the function only
// when the program exports it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:ocsd_dt_set_gen_elem_outfn\n";
}
