// What the address sanitizer's checkers let through in every program of a
// build with it, into which this file is linked. The checkers ask their
// programs for these by the functions' names.
//
// Leaks inside outside libraries: they come beside the suppression file the
// test runs name (asan_suppressions.txt), which the leak checker cannot share
// because it takes only leak entries.
//
// OpenCSD 1.3.3's C API allocates the element-output object of
// ocsd_dt_set_gen_elem_outfn and hands it only to the tree's decoders, while
// ocsd_destroy_dcd_tree deletes it from a tree field that is no longer set:
// 32 bytes per decode tree stay behind inside the library whatever its caller
// does. CoresightDecoder makes one tree per sample manager and destroys it
// with the manager.
//
// On some malformed ETMv4 trace the same library's packet decoder leaves
// behind the address elements of its P0 stack (EtmV4P0Stack::createAddrElem,
// 40 bytes each), found by the Coresight decoder's fuzzer.
//
// The project builds with hidden symbols; a checker finds its function only
// when the program exports it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:ocsd_dt_set_gen_elem_outfn\nleak:EtmV4P0Stack::createAddrElem\n";
}

// What of the error class asan_suppressions.txt lets through
// the one-definition check, also for a run without that file: a program that
// links two modules carrying the class (lumen and the property kit) has both
// definitions registered before main, and CTest's listing of its tests runs
// it without the test runs' options. GCC reports a member by its own name;
// clang by its qualified one, and its virtual table and type information
// too, by their mangled names.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_suppressions()
{
    return "odr_violation:^UnitializedText$\nodr_violation:^DefaultTitle$\n"
           "odr_violation:^Qx::Kel::Lumen::lumenToolsError::\n"
           "odr_violation:^_ZT*N2Qx3Kel5Lumen15lumenToolsErrorE$\n";
}
