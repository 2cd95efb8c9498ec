// SGML tokenizer: the one reader of SGML-syntax text (stylesheets, annotation
// and journal files, virtual documents, FONT.MAP, book lists, search forms). A
// pull tokenizer handing out one event per call; not a validating parser (no
// external DTD, no start-tag inference, no short references).
#pragma once

#include <cstdint>

struct Tokenizer;

// Events of TOKnextEvent (buffers 1, 2, 3: keyword, text, attribute buffers).
enum TokEvent : int16_t {
    TOK_NONE = 0,
    TOK_START_TAG = 1,
    TOK_END_TAG = 2,
    TOK_EMPTY_TAG = 3,
    TOK_DATA = 4,
    TOK_ENTITY_REF = 5,
    TOK_ERROR = 9,
    TOK_END = 10,
    TOK_PARAM_ENTITY_DECL = 11,
    TOK_ENTITY_DECL = 12,
    TOK_ELEMENT_DECL = 13,
    TOK_ATTLIST_DECL = 14,
    TOK_NOTATION_DECL = 15,
    TOK_IGNORED = 16,
    TOK_COMMENT_DECL = 17,
    TOK_COMMENT = 18,
    TOK_COMMENT_DECL_END = 19,
    TOK_MARKED_SECTION = 20,
    TOK_MARKED_SECTION_END = 21,
    TOK_DOCTYPE = 22,
    TOK_DECL_END = 23,
    TOK_PROLOG_END = 24,
    TOK_PI = 25,
    TOK_PI_END = 26,
    TOK_APP_PI = 27,
    TOK_APP_PI_END = 28,
    TOK_NDATA_ENTITY = 29,
    TOK_NDATA_END = 30,
    TOK_SDATA_ENTITY = 31,
    TOK_SDATA_END = 32
};

// Reserved-name codes: kinds of entities, declared content and values,
// defaults and marked-section status (also the index of TOKsetExpand).
enum TokReserved : int16_t {
    TOKR_NONE = 0,
    TOKR_ANY = 1, TOKR_ATTLIST, TOKR_CONREF, TOKR_CURRENT, TOKR_DEFAULT, TOKR_DOCTYPE,
    TOKR_ELEMENT, TOKR_EMPTY, TOKR_ENDTAG, TOKR_FIXED, TOKR_IDLINK, TOKR_IGNORE,
    TOKR_IMPLIED, TOKR_INCLUDE, TOKR_INITIAL, TOKR_LINK, TOKR_LINKTYPE, TOKR_MD,
    TOKR_MS, TOKR_NDATA, TOKR_O, TOKR_PCDATA, TOKR_PI, TOKR_POSTLINK, TOKR_PUBLIC,
    TOKR_RCDATA, TOKR_RE, TOKR_REQUIRED, TOKR_RESTORE, TOKR_RS, TOKR_SDATA,
    TOKR_SHORTREF, TOKR_SIMPLE, TOKR_SPACE, TOKR_STARTTAG, TOKR_SUBDOC, TOKR_SYSTEM,
    TOKR_TEMP, TOKR_USELINK, TOKR_USEMAP, TOKR_CDATA, TOKR_ENTITIES, TOKR_ENTITY,
    TOKR_ID, TOKR_IDREF, TOKR_IDREFS, TOKR_NOTATION, TOKR_NAME, TOKR_NAMES,
    TOKR_NMTOKEN, TOKR_NMTOKENS, TOKR_NUMBER, TOKR_NUMBERS, TOKR_NUTOKEN,
    TOKR_NUTOKENS, TOKR_ENUMERATED, TOKR_LITERAL, TOKR_MODEL,
    TOKR_COUNT = 59
};

// Options of TOKsetOption (flags 1-63; 64-67 are stored values).
enum {
    TOK_OPT_PATH = 1,         // tag events carry the open-element path
    TOK_OPT_RE_SPACE = 2,     // RE and RS in data become blanks
    TOK_OPT_TAB_SPACE = 3,    // tabs in data become blanks
    TOK_OPT_TRIM_LEAD = 4,    // leading separators of data dropped
    TOK_OPT_TRIM_TAIL = 5,    // trailing separators of data become one blank
    TOK_OPT_TAG_PI = 6,       // "<?@...>" after a start tag belongs to the tag
    TOK_OPT_SAME_NESTS = 7,   // clear: a start tag ends an open element of its type
    TOK_OPT_REPORT_OMIT = 8,  // report every implied end tag
    TOK_OPT_FOLD_ENTITY = 16, // entity names and ENTITY values folded
    TOK_OPT_FOLD = 17,        // names and keywords folded to upper case
    TOK_OPT_EMPTY_CURRENT = 33, // "<>" names the current element
    TOK_OPT_TOLERANT = 35,    // "<>", "</>", unclosed tags, "/" in tags
    TOK_OPT_GROUP_REFS = 39,  // "&(", "%(", "<(", "</(" are delimiters
    TOK_OPT_UNDECLARED = 48,  // report start tags of undeclared types
    TOK_OPT_STORED_FIRST = 64, // 64 to 67 store a value of the client's
    TOK_OPT_STORED_LAST = 67
};

// Errors the tokenizer reports; each comment is the report's text, with its
// arguments in order (%s a text, %d a number).
enum {
    TOK_ERR_GT_IN_VALUE = 2525,               // A ">" inside an attribute value; a closing quote may be missing
    TOK_ERR_NET_ENDED_OTHERWISE = 2528,       // Element %s, opened with a null end tag, was ended otherwise
    TOK_ERR_DECL_UNSUPPORTED = 4507,          // The %s declaration is not supported; it is skipped
    TOK_ERR_DECL_UNKNOWN = 4508,              // Unknown markup declaration %s; it is skipped
    TOK_ERR_PUBLIC_WITHOUT_SYSTEM = 4509,     // A public identifier without a system identifier
    TOK_ERR_SECOND_SYSTEM_ID = 4512,          // A second system identifier "%s" is ignored
    TOK_ERR_ENTITY_UNDEFINED = 4514,          // Entity %s is not defined
    TOK_ERR_ENTITY_RECURSIVE = 4516,          // Entity %s refers to itself; it is not opened again
    TOK_ERR_EXTERNAL_ID_EXPECTED = 4517,      // PUBLIC or SYSTEM expected, found "%s"
    TOK_ERR_PENDING_REPLACED = 4518,          // The pending event %s was replaced by another
    TOK_ERR_NOTATION_UNENDED = 4519,          // The NOTATION declaration does not end with ">"
    TOK_ERR_MARKUP_SKIPPED = 4520,            // Markup skipped from line %d to line %d
    TOK_ERR_NOTATION_AGAIN = 4521,            // Notation %s is declared again; the first declaration stays
    TOK_ERR_ELEMENT_AGAIN = 4522,             // Element %s is declared again; the first declaration stays
    TOK_ERR_CUT = 4523,                       // The text "%s" was cut to %d characters
    TOK_ERR_GROUP_TOO_LONG = 4524,            // A group does not fit its buffer of %d characters
    TOK_ERR_GROUP_EXPECTED = 4525,            // A group was expected here
    TOK_ERR_DEPTH = 4526,                     // Entity %s is nested more than %d references deep
    TOK_ERR_EXPANSION = 4527,                 // Entity %s makes the replacement text longer than %lld characters
    TOK_ERR_EMPTY_TAG = 4528,                 // An empty tag ("<>" or "</>") is not recognised here
    TOK_ERR_NAME_GROUP_TAG = 4529,            // A tag with a name group is not recognised here
    TOK_ERR_NESTING = 4530,                   // Element %s is nested more than %d elements deep
    TOK_ERR_INPUT_FULL = 4531,                // No room left to read more of the entity
    TOK_ERR_DELIM_CODE = 4532,                // Delimiter code %d does not exist
    TOK_ERR_COMMENT_UNENDED = 4535,           // A comment does not end
    TOK_ERR_MS_END_OUTSIDE = 4537,            // A marked section end outside any marked section
    TOK_ERR_NO_MARKUP_FIRST = 4538,           // The document does not begin with markup
    TOK_ERR_END_TAG_UNENDED = 4540,           // The end tag of %s does not end with ">"
    TOK_ERR_CHAR_REF_ABOVE_255 = 4541,        // Character reference %s (%d) is above 255; a space is used
    TOK_ERR_ELEMENT_UNDECLARED = 4544,        // Element %s is not declared
    TOK_ERR_CONTENT_UNKNOWN = 4546,           // Element %s has an unknown declared content
    TOK_ERR_ELEMENT_DECL_UNENDED = 4547,      // The ELEMENT declaration does not end with ">"
    TOK_ERR_DATA_ENTITY_UNENDED = 4548,       // The data entity declaration does not end with ">" after its notation
    TOK_ERR_DOCUMENT_EMPTY = 4551,            // The document is empty
    TOK_ERR_ENTITY_TYPE_UNKNOWN = 4552,       // Unknown entity type %s
    TOK_ERR_LITERAL_AT_END = 4554,            // The input ends inside a literal
    TOK_ERR_ENTITY_DECL_UNENDED = 4558,       // The ENTITY declaration does not end with ">"
    TOK_ERR_MS_KEYWORD_DSC = 4560,            // A "]" stands where a marked section keyword was expected
    TOK_ERR_MS_KEYWORD_GT = 4561,             // A ">" stands where a marked section keyword was expected
    TOK_ERR_MS_STATUS_GROUP = 4562,           // A name group of status keywords is not supported in a marked section
    TOK_ERR_MS_KEYWORD_UNKNOWN = 4563,        // %s is not a marked section keyword
    TOK_ERR_MS_NO_DSO = 4564,                 // A marked section does not continue with "["
    TOK_ERR_MS_STRAY_CHAR = 4565,             // A stray character among the marked section keywords
    TOK_ERR_IGNORED_MS_UNENDED = 4566,        // The ignored marked section begun at line %d does not end
    TOK_ERR_ATTRS_TOO_LONG = 4567,            // The attribute lists do not fit their buffer;
                                              // the rest is dropped
    TOK_ERR_DECLARED_VALUE_UNKNOWN = 4568,    // Unknown declared value %s
    TOK_ERR_THIRD_OMIT_FLAG = 4569,           // A third end-tag omission flag in an ELEMENT declaration
    TOK_ERR_DELIM_AS_DATA = 4570,             // In mode %s, the delimiter %s is taken as data
    TOK_ERR_SECOND_DOCTYPE = 4572,            // A second document type declaration
    TOK_ERR_ATTLIST_EMPTY = 4573,             // An ATTLIST declaration without attribute definitions
    TOK_ERR_NO_DECLARED_VALUE = 4574,         // Attribute %s has no declared value
    TOK_ERR_NO_DEFAULT_VALUE = 4575,          // An attribute definition has no default value
    TOK_ERR_DEFAULT_KEYWORD_UNKNOWN = 4576,   // Unknown default value keyword #%s
    TOK_ERR_CHAR_FUNCTION_UNKNOWN = 4577,     // Unknown character function %s; a space is used
    TOK_ERR_FIXED_ATTR_CHANGED = 4578,        // Attribute %s is fixed as "%s" but was given "%s"
    TOK_ERR_REQUIRED_ATTR_MISSING = 4579,     // Required attribute %s is missing
    TOK_ERR_OPTION_UNKNOWN = 4580,            // Option %d does not exist
    TOK_ERR_OPTION_UNKNOWN_GET = 4581,        // Option %d does not exist
    TOK_ERR_ATTR_BUFFER_FULL = 4582,          // The attributes do not fit their buffer of %d characters
    TOK_ERR_START_TAG_NOT_ALLOWED = 4585,     // Start tag %s is not allowed here
    TOK_ERR_END_TAG_NOT_ALLOWED = 4586,       // End tag %s is not allowed here (an element of this
                                              // type last ended at line %d)
    TOK_ERR_NAME_CUT = 4587,                  // A name was cut to %d characters
    TOK_ERR_LITERAL_LEAVES_ENTITY = 4588,     // A literal does not end in the entity in which it began
    TOK_ERR_LITERAL_CUT = 4589,               // The literal begun at line %d was cut at line %d to %d characters
    TOK_ERR_LITERAL_SEPS_REDUCED = 4590,      // Separators in a literal were reduced to fit its buffer of %d characters
    TOK_ERR_LITERAL_TOO_LONG = 4591,          // A literal does not fit its buffer of %d characters; the rest is skipped
    TOK_ERR_NUL_CHAR = 4592,                  // A NUL character in the input was taken as a space
    TOK_ERR_TAG_UNENDED = 4593,               // A tag does not end with ">"
    TOK_ERR_SLASH_IN_START_TAG = 4594,        // A "/" inside a start tag is not allowed
    TOK_ERR_INPUT_ENDS_IN_TAG = 4595,         // The input ends inside a tag
    TOK_ERR_EQUALS_WITHOUT_VALUE = 4596,      // An attribute "=" is not followed by a value
    TOK_ERR_VALUE_NO_ATTRIBUTES = 4597,       // An attribute value without a name, and the element has no attributes
    TOK_ERR_VALUE_FITS_NO_ATTRIBUTE = 4598,   // An attribute value without a name fits no attribute of the element
    TOK_ERR_PARAM_LITERAL_EXPECTED = 4599,    // A parameter literal was expected
    TOK_ERR_NOTATION_GROUP_EXPECTED = 5500,   // NOTATION is not followed by a group of notation names
    TOK_ERR_SECOND_ATTLIST = 5501,            // Element %s has an attribute list already; the second one is dropped
    TOK_ERR_END_TAG_IMPLIED = 5503,           // End tag of %s implied
    TOK_ERR_DECL_NAME_START = 5505,           // Character "%s" cannot start a name in a declaration
    TOK_ERR_NAME_START = 5506,                // Character "%s" cannot start a name
    TOK_ERR_SEPARATOR_EXPECTED = 5507,        // A separator was expected before "%s"
    TOK_ERR_GROUP_UNENDED = 5510,             // A group does not end
    TOK_ERR_FILE_NOT_FOUND = 5511,            // External file %s is not found
    TOK_ERR_TEXT_IN_COMMENT_DECL = 5514,      // Text "%s" inside a comment declaration
    TOK_ERR_TEXT_BETWEEN_DECLS = 5515,        // Text "%s" between declarations
    TOK_ERR_NET_WITHOUT_ELEMENT = 5585,       // A null end tag, but no element was opened with one
    TOK_ERR_NO_MEMORY = 5598,                 // No memory in %s
    TOK_ERR_BAD_ARGUMENT = 6015,              // Bad argument to %s
    TOK_ERR_CALL_FAILED = 6016,               // %s failed in %s
    TOK_ERR_NO_TOKENIZER = 6501,              // No tokenizer given
    TOK_ERR_ARGUMENT_MISSING = 6502,          // A required argument is missing
    TOK_ERR_INTERNAL = 6503,                  // Internal error: %s
    TOK_ERR_NO_ENTITY_TABLE = 6504,           // The entity table is missing
    TOK_ERR_NO_DELIM_TABLES = 6507,           // The delimiter tables are not built
    TOK_ERR_TOO_MANY_ATTR_DEFS = 6510,        // More than 999 attribute definitions
    TOK_ERR_ELEMENT_NOT_OPENED = 6514,        // The element cannot be opened
    TOK_ERR_ENTITIES_BELOW_DOCUMENT = 6515,   // Entities closed below the document
    TOK_ERR_PATH_EMPTY = 6517,                // The open-element path is empty
    TOK_ERR_BAD_SIZES = 6518,                 // A negative buffer size was given for a tokenizer
    TOK_ERR_DELIM_CODE_RANGE = 6520,          // Delimiter code out of range
    TOK_ERR_PLACEHOLDER_NAME = 6530,          // Name %s was only a placeholder
    TOK_ERR_NULL_ARGUMENT = 6531,             // A required argument is missing
    TOK_ERR_BAD_CONTENT_CODE = 6532,          // An element declaration has a bad content code
    TOK_ERR_EXTERNAL_ID_AT_END = 6533,        // The input ends before the external identifier
    TOK_ERR_DEFAULT_KIND_UNKNOWN = 6539,      // Attribute %s has an unknown default kind
    TOK_ERR_REFERENCE_UNRESOLVED = 6540,      // An entity reference could not be resolved
    TOK_ERR_ATTLIST_TYPE_UNDEFINED = 6541,    // The element type of an attribute list cannot be defined
    TOK_ERR_NO_MEMORY_RESERVED = 6544,        // No memory for the reserved names of the tokenizer
    TOK_ERR_INPUT_COUNT = 6577,               // %d characters were counted as left, but %d remain
    TOK_ERR_UNREAD_REFUSED = 6578,            // A character cannot be put back into the input
    TOK_ERR_UNREAD_NO_ROOM = 6579,            // No room to put a character back into the input
    TOK_ERR_MODE_STACK_FULL = 6582,           // The recognition mode stack is full
    TOK_ERR_MODE_STACK_EMPTY = 6585,          // The recognition mode stack is empty
    TOK_ERR_DATA_ATTRS_UNENDED = 6586,        // The data attributes of notation %s do not end with "]"
};

// Numbers of the context lines that follow a report (where it happened).
enum {
    TOK_CTX_CLAUSE = 4500, // ?
    TOK_CTX_LINE = 4501, // ?
    TOK_CTX_INCLUDED = 4503, // ?
    TOK_CTX_AT = 4504, // ?
};

// A new tokenizer with the sizes of the keyword, text, attribute and extra
// buffers the client passes to TOKnextEvent. NULL, with error 6518, for a
// negative size, a keyword, text or attribute buffer below 16 or any size
// above 1 MB; NULL with 5598 when memory runs out.
Tokenizer *TOKnew(int32_t keywordSize, int32_t textSize, int32_t attrSize, int32_t extraSize);
// Closes open entities and frees everything the tokenizer owns; NULL is ignored.
void TOKdestroy(Tokenizer *tok);
// Options 1-63: non-zero sets the flag; 64-67: stores the value. Others: 4580.
void TOKsetOption(Tokenizer *tok, int option, int32_t value);
// The flag (non-zero when set) or the stored value; -1 with 4581 for others.
int32_t TOKgetOption(Tokenizer *tok, int option);
// Whether entities of a kind (ENDTAG, MD, MS, NDATA, PI, SDATA, STARTTAG,
// SUBDOC, CDATA, 56, 57) are expanded (flag set) or reported as references.
// False with 6015 for another kind, false for a NULL tokenizer.
bool TOKsetExpand(Tokenizer *tok, int kind, int flag);
// The data directory, book-database directory and book name that external
// entities are searched with (PATHfindFile); NULLs allowed. 6502 for NULL tok.
bool TOKsetSearchContext(Tokenizer *tok, const char *dataDir, const char *bookDb, const char *book);
// Declares an element type EMPTY (its start tags come as TOK_EMPTY_TAG) or
// CDATA / RCDATA (its content is read as character data). False without an
// element table or when the definition fails (reported).
bool TOKdeclareEmpty(Tokenizer *tok, const char *name);
bool TOKdeclareCdata(Tokenizer *tok, const char *name, int rcdata);
// Bounds on entity expansion: the nesting depth of open entities and the total
// characters of entity text opened for the document. 0 keeps a bound as it is.
// Defaults: 40 and 8,000,000. References past a bound report 4526 or 4527
// and are skipped.
void TOKsetLimits(Tokenizer *tok, int32_t maxDepth, int64_t maxExpansion);
// Opens the document file as the entity "#DOCUMENT". False (nothing open) for
// a NULL tokenizer, a document already open, a missing file, an empty or
// blank file (4551) or one that does not begin with markup (4538). A UTF-8
// byte-order mark at its start is skipped.
bool TOKopenDocument(Tokenizer *tok, const char *fileName);
// The next event; the buffers hold at least the sizes given to TOKnew and are
// emptied first; offset receives the character offset in the current entity
// at which the call began. TOK_ERROR with 6531 for a NULL argument; TOK_END at
// the end of input and on every later call.
TokEvent TOKnextEvent(Tokenizer *tok, char *keyword, char *text, char *attrs, int32_t *offset);
// The current line (0 with nothing open); name (at least 256 bytes), offset
// and line may be NULL.
int32_t TOKgetLocation(Tokenizer *tok, char *name, int32_t *offset, int32_t *line);
// Closes every open entity and the document; true when one was open.
bool TOKcloseEntities(Tokenizer *tok);
// The display name of an event (message 1500 + code), or "Unknown Token Type".
char *TOKtokenTypeName(int code, char *buffer);
// The current string of delimiter role 0-31; NULL with 4532 outside.
const char *TOKgetDelim(Tokenizer *tok, int code);
// Role names of delimiter codes and recognition modes (for reports and tools).
char *TOKdelimiterName(int code, char *buffer);
char *TOKmodeName(int mode, char *buffer);
