// The top folder.
