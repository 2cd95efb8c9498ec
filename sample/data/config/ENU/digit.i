# Characters of the class "digit", ISO 8859-1 (the whole class).
48 49 50 51 52 53 54 55 56 57
