# Characters of the class "space", ISO 8859-1 (the whole class).
9 10 11 12 13 32 160
