// The DDE manager of the SXL interface: one DDEML instance that serves a
// context under a service name (the "System" topic and one topic per book a
// client opened) and offers a small client side. The standard server
// callbacks carry the reader's command language (api/dde/ddecmd.h).
#pragma once

#include <cstdint>

#include "api/dde/ddefn.h"
#include "api/sxl.h"

// The DDEML handle types, declared as <ddeml.h> declares them.
struct HSZ__;
typedef HSZ__ *HSZ;
struct HCONV__;
typedef HCONV__ *HCONV;
struct HDDEDATA__;
typedef HDDEDATA__ *HDDEDATA;

struct _SXLDDEMGR;

// Server callbacks. Topic data is what the topic stands for (a book topic's
// _SXLBOOK, else 0).
typedef intptr_t (*SxlDdeConnectFn)(_SXLDDEMGR *manager, HSZ service, HSZ topic, intptr_t data);
typedef intptr_t (*SxlDdeDisconnectFn)(_SXLDDEMGR *manager, HCONV conversation, intptr_t topicData, HSZ topic,
                                       intptr_t data);
typedef intptr_t (*SxlDdeExecuteFn)(_SXLDDEMGR *manager, HCONV conversation, intptr_t topicData, HSZ topic,
                                    char *command, intptr_t data);
typedef HDDEDATA (*SxlDdeRequestFn)(_SXLDDEMGR *manager, HCONV conversation, intptr_t topicData, HSZ topic,
                                    HSZ item, unsigned format, intptr_t data);

extern "C" {

_SXLDDEMGR *SXLDDENEWMGR(HINSTANCE programInstance);
void SXLDDEDESTROYMGR(_SXLDDEMGR *manager);
int SXLDDEADDSTDCALLBACKS(_SXLDDEMGR *manager);
int SXLDDEADDSERVERCONVCALLBACKS(_SXLDDEMGR *manager, SxlDdeConnectFn connect, SxlDdeDisconnectFn disconnect,
                                 intptr_t data);
int SXLDDEADDSERVEREXECUTECALLBACK(_SXLDDEMGR *manager, SxlDdeExecuteFn execute, intptr_t data);
int SXLDDEADDSERVERREQUESTCALLBACK(_SXLDDEMGR *manager, SxlDdeRequestFn request, intptr_t data);
int SXLDDEOPENSERVICE(_SXLDDEMGR *manager, _SXLCONTEXT *context, const char *service);
int SXLDDECLOSEALLSERVICES(_SXLDDEMGR *manager);
int SXLDDEOPENSERVERTOPIC(_SXLDDEMGR *manager, HSZ topic, intptr_t data);
int SXLDDECLOSESERVERTOPIC(_SXLDDEMGR *manager, HSZ topic);
int SXLDDEISSERVERTOPICDEFINED(_SXLDDEMGR *manager, HSZ topic);
intptr_t SXLDDEINQSERVERTOPICBOOK(_SXLDDEMGR *manager, HSZ topic);
uint32_t SXLDDEINQMGRIDINST(_SXLDDEMGR *manager);
_SXLCONTEXT *SXLDDEINQMGRCONTEXT(_SXLDDEMGR *manager);
int SXLDDEINQSERVERCONVCOUNT(_SXLDDEMGR *manager);
int SXLDDEINQCLIENTCONVCOUNT(_SXLDDEMGR *manager);
HCONV SXLDDENEWCLIENTCONV(_SXLDDEMGR *manager, const char *service, const char *topic);
HDDEDATA SXLDDEREQUESTCLIENTITEM(_SXLDDEMGR *manager, HCONV conversation, const char *item);
int SXLDDEEXECUTECLIENTCOMMAND(_SXLDDEMGR *manager, HCONV conversation, const char *command);
int SXLDDESETCLIENTTIMEOUT(_SXLDDEMGR *manager, uint32_t milliseconds);
void SXLDDEDESTROYCLIENTCONV(_SXLDDEMGR *manager, HCONV conversation);
// The handle's text parsed as one call; text left behind it makes it -1.
int SXLDDEPARSEHSZFUNCTION(_SXLDDEMGR *manager, HSZ text, _SXLDDEFUNCTION **fn);

// The standard server callbacks (installed by SXLDDEADDSTDCALLBACKS).
intptr_t QORDDESERVEROPENCONVCALLBACK(_SXLDDEMGR *manager, HSZ service, HSZ topic, intptr_t data);
intptr_t QORDDESERVERCLOSECONVCALLBACK(_SXLDDEMGR *manager, HCONV conversation, intptr_t book, HSZ topic,
                                       intptr_t data);
intptr_t QORDDESERVEREXECUTECALLBACK(_SXLDDEMGR *manager, HCONV conversation, intptr_t book, HSZ topic,
                                     char *command, intptr_t data);
HDDEDATA QORDDESERVERREQUESTCALLBACK(_SXLDDEMGR *manager, HCONV conversation, intptr_t book, HSZ topic,
                                     HSZ item, unsigned format, intptr_t data);

} // extern "C"

// The program instance of the manager (its string table holds the command
// language's texts).
HINSTANCE _SXLDDEprogramInstance(_SXLDDEMGR *manager);
