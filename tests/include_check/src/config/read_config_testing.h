// A test knob's header.
