// The probe package's pylboard exports nothing the GDB agent calls: the agent only
// keeps it loaded for the libraries that bind it.
