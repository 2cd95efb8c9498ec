// Command ids and view events: the one list of the numbers a menu item, an
// accelerator or a button sends, and of the events a book window raises to
// the interface. The resource script's menus, the windows' onCommand and the
// interface's route table all use these names. The script includes this file
// too, so it holds plain definitions only.
#pragma once


// ---- Menu commands of the frame and of every child (File, Edit, Window, Help)
#define CMD_OPEN_BOOK 101            // File > Open > Book
#define CMD_OPEN_COLLECTION 102      // File > Open > Collection
#define CMD_OPEN_JOURNAL 103         // File > Open > Journal
#define CMD_CLOSE 104                // File > Close: the active child (a book window's view, a graphic frame)
#define CMD_SAVE 105
#define CMD_SAVE_AS 106
#define CMD_PRINT 107                // File > Print: a book window's sections, a graphic frame's picture
#define CMD_EXPORT 108               // File > Export
#define CMD_PRINT_SETUP 109          // File > Print Setup, run by the frame
#define CMD_PREFERENCES 110
#define CMD_EXIT 112                 // File > Exit, run by the frame
#define CMD_CUT 120
#define CMD_COPY 121                 // Edit > Copy: in a book window the selection as text
#define CMD_PASTE 122                // Edit > Paste: into a search strip or an editor
#define CMD_UNDO 125
#define CMD_COPY_SGML 126            // Edit > Copy SGML: the selection with SGML tags

// ---- Book menu
#define CMD_FIND 140                 // Book > Find: runs the search strip's query
#define CMD_SEARCH_FORM 141
#define CMD_NEXT_HIT 142
#define CMD_PREVIOUS_HIT 143
#define CMD_CLEAR_SEARCH 144
#define CMD_SEARCH_HISTORY 145
#define CMD_SEARCH_PANEL 146         // shows or hides the search strip
#define CMD_MANAGE_ANNOTATIONS 147
#define CMD_CREATE_NOTE 148          // Create Annotation: the kinds' own ids replace these three in a book window
#define CMD_CREATE_BOOKMARK 149
#define CMD_CREATE_HYPERLINK 150
#define CMD_GO_BACK 151
#define CMD_BOOK_OPEN_OBJECT 152     // Book > Open Object of the windows without an object; a book window has CMD_OPEN_OBJECT

// ---- Collection menu
#define CMD_COLL_FIND 160
#define CMD_COLL_REFINE 161
#define CMD_COLL_CLEAR 162
#define CMD_COLL_MULTIPLE 163
#define CMD_COLL_PANEL 165

// ---- Journal menu; the frame passes CMD_JOURNAL_FIRST to CMD_JOURNAL_LAST to the journal window
#define CMD_NEW_JOURNAL 180          // Journal > New; in a view command: the journal with a journal file opened
#define CMD_JOURNAL_FIRST 181
#define CMD_JOURNAL_RECORD 181
#define CMD_JOURNAL_STOP 182
#define CMD_JOURNAL_SNAPSHOT 183
#define CMD_JOURNAL_SHOW 184
#define CMD_JOURNAL_NEXT 185
#define CMD_JOURNAL_PREVIOUS 186
#define CMD_JOURNAL_RENAME 187
#define CMD_JOURNAL_DELETE 188
#define CMD_JOURNAL_LAST 188

// ---- View menu of a book window: zoom, stylesheets
#define CMD_ZOOM_IN 200
#define CMD_ZOOM_OUT 201
#define CMD_ZOOM_RESET 202           // View > Original Size
#define CMD_TOC_STYLE 400            // 400-434: the TOC stylesheets
#define CMD_MAIN_STYLE 435           // 435-470: the main stylesheets

// ---- Window menu
#define CMD_NEW_WINDOW 260           // Window > New Window of the frame and a collection window; a book window has CMD_VIEW_NEW_WINDOW
#define CMD_CASCADE 261
#define CMD_TILE 262
#define CMD_ARRANGE 263
#define CMD_CLOSE_ALL 264
#define CMD_ABOUT 286                // Help > About

// ---- Commands of the book window's own menu and of the view (the interface's route table)
#define CMD_PANEL_PASTE 471          // Edit > Paste of a book window: into its search strip
#define CMD_VIEW_NEW_WINDOW 472      // Window > New Window of a book window: a second window on the view's place
#define CMD_OPEN_ALT 473             // the object popup's other open command; the same number is CMD_SCRIPT_LAUNCH
#define CMD_SCRIPT_LAUNCH 473        // an element script's launch command
#define CMD_REFRESH 474              // the object popup's refresh; the same number is CMD_SCRIPT_ACTIVATE
#define CMD_SCRIPT_ACTIVATE 474
#define CMD_OBJECT 475               // the object popup itself; the same number is CMD_SCRIPT_CLOSE
#define CMD_SCRIPT_CLOSE 475
#define CMD_OPEN_OBJECT 476          // Book > Open Object of a book window
#define CMD_DELETE_OBJECT 477
#define CMD_EXPORT_TITLES 478        // 478-481: the export formats, the values of VIEW_EV_EXPORT
#define CMD_EXPORT_SGML_CONTENT 481
#define CMD_COPY_TAGGED 482          // SGML tags with the document's text
#define CMD_COPY_PLAIN 483           // the document's text alone
#define CMD_CLOSE_BOOK 484
#define CMD_JOURNAL 485              // a journal window
#define CMD_VIEW_EXIT 487            // exit after a Yes to the confirm question
#define CMD_UNMAP_ANNOTATIONS 488
#define CMD_TOC_SELECT_ON 489
#define CMD_ANNOT_KIND_FIRST 490         // a book window's Create Annotation items, one a kind from here on;
                                         // the same numbers are the view's own commands from CMD_TOC_SELECT_OFF on
#define CMD_TOC_SELECT_OFF 490
#define CMD_SHOW_TOC 491
#define CMD_HIDE_TOC 492
#define CMD_SHOW_TEXT 493
#define CMD_HIDE_TEXT 494

// ---- Graphic frame windows
#define CMD_GRAPHIC_ZOOM_IN 500
#define CMD_GRAPHIC_ZOOM_OUT 501
#define CMD_GRAPHIC_ORIGINAL_SIZE 502
#define CMD_GRAPHIC_FIT 503
#define CMD_GRAPHIC_NEW_VIEW 504
#define CMD_GRAPHIC_REPLACE_VIEW 505
#define CMD_GRAPHIC_NEXT 506
#define CMD_GRAPHIC_PREVIOUS 507
#define CMD_GRAPHIC_FIRST 508

// ---- Help topics: the frame shows them without asking a child
#define CMD_HELP_FIRST 800
#define CMD_HELP_READER_GUIDE 800
#define CMD_HELP_SORVANIX_DESKTOP 801
#define CMD_HELP_SETTING_PREFERENCES 802
#define CMD_HELP_USING_THE_JOURNAL 803
#define CMD_HELP_COLLECTION_WINDOW 805
#define CMD_HELP_OPENING_BOOKS 806
#define CMD_HELP_COLLECTION_SEARCHING 807
#define CMD_HELP_REFINING_SEARCHES 808
#define CMD_HELP_BOOK_WINDOW 810
#define CMD_HELP_USING_THE_TOC 811
#define CMD_HELP_SEARCHING 812
#define CMD_HELP_ADVANCED_SEARCHING 813
#define CMD_HELP_HYPERTEXT_NAVIGATION 814
#define CMD_HELP_RECORDING_LOCATIONS 815
#define CMD_HELP_ANNOTATIONS 816
#define CMD_HELP_PRINTING 817
#define CMD_HELP_JOURNAL_TOOL 818
#define CMD_HELP_RECORDING 819
#define CMD_HELP_PLAYING_BACK 820
#define CMD_HELP_EDITING 821
#define CMD_HELP_LOADING 822
#define CMD_HELP_SAVING 823
#define CMD_HELP_CGM_WINDOW 824
#define CMD_HELP_ZOOMING_IMAGES 825
#define CMD_HELP_CONTROLLING_DETAIL 826
#define CMD_HELP_EDIT_WINDOW 827
#define CMD_HELP_SAVING_NOTES 828
#define CMD_HELP_EDITING_NOTES 829
#define CMD_HELP_PUBLIC_PRIVATE_ACCESS 830
#define CMD_HELP_SORTING_NOTES 831
#define CMD_HELP_DELETING_NOTES 832
#define CMD_HELP_LAST 832

// ---- View events of a book window (Ftwin) to the interface (_SXLviewEvent):
// (event, a, b, c) as each line says.
#define VIEW_EV_COMMAND 0            // a command for the view (command id)
#define VIEW_EV_QUERY 1              // run the search strip's text (text)
#define VIEW_EV_STYLE 4              // a stylesheet was chosen (list: 0 main, 1 TOC; menu text)
#define VIEW_EV_PRINT 5              // print (format name copy, option 0, print notes)
#define VIEW_EV_EXPORT 6             // export (CMD_EXPORT_TITLES + format, file name copy)
#define VIEW_EV_LEND_TOC 7           // 1 lend the TOC pane (address of the answer), 0 take it back
#define VIEW_EV_NEW_ANNOT 8          // a new annotation was named (name, access code)
#define VIEW_EV_OPEN_ANNOT 9
#define VIEW_EV_DELETE_ANNOT 10
#define VIEW_EV_CONFIRMED 11         // deletion confirmed
#define VIEW_EV_MINIMIZED 14         // the window was minimised: its cross-reference windows hide
#define VIEW_EV_RESTORED 15          // restored: they show again
#define VIEW_EV_APP_COMMAND 16       // a command for the application's callback (value)
#define VIEW_EV_HELP 17              // a help topic (topic name)
#define VIEW_EV_ACTIVATED 32         // the window became the active MDI child
