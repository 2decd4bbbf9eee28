// The one precompiled header of the standard library's, Qt's and the
// layer's headers; every library and test program reuses it.
