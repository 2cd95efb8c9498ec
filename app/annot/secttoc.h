// The TOC pane a book window lends its print and export dialogs, over the
// TOC window copy it lends (the view's TOC in select mode).
#pragma once

#include "app/annot/dlogsect.h"

class Pwin;

// The dialogs' pane over a lent TOC window; NULL when the window is not a
// TOC window or memory is short. The TOC window stays the lender's.
SectTocPane *SECTTOCnew(Pwin *lent);
