// The SDL platform.
