# FlatBuffers: schema compiler and runtime library (filled in with the app core).
