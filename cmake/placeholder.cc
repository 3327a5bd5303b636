// Placeholder source for a library whose first files are being written; remove it from a library's list once the library has sources of its own.
