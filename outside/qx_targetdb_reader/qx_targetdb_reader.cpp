// The probe package's qx_targetdb_reader exports nothing the GDB agent calls: the agent only
// keeps it loaded for the libraries that bind it.
