// The object-file reader's library, loaded by path; it has no entry point
// yet, so this unit is empty.
