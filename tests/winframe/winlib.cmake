# Win64 tests of the window framework (filled below).
