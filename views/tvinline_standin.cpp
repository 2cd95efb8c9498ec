// Vector pictures in the text: this build has no vector view to draw them
// with yet, so no vector object can be made and such an element shows nothing
// (error 2000 with its path). The vector view's side replaces this maker.
#include "views/tvinline.h"

InlineVector *TVINLnewVector() { return nullptr; }
