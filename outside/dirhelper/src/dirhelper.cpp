// The host's file-system utility library, of which the package uses only
// the folder it was loaded from: nothing is exported.
namespace {

[[maybe_unused]] const char kModuleName[] = "dirhelper";

}  // namespace
