# Writes a copy of the resource script with one text translated, as a
# translator would: the caption of the frame's message boxes (string 2809).
# -DIN=script -DOUT=copy. Fails when the line is not in the script, so the
# copy cannot silently equal the original.
set(from "    2809, \"Sorvanix\"")
set(to "    2809, \"Sorvanix (translated)\"")
file(READ ${IN} script)
string(FIND "${script}" "${from}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "translate: '${from}' is not in ${IN}")
endif()
string(REPLACE "${from}" "${to}" script "${script}")
file(WRITE ${OUT} "${script}")
