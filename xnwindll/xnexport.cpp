// Load and unload handling of the client library: what runs when a process maps the library
// and when it lets it go.
