// A phase's header.
