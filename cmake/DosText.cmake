# Writes the text file SOURCE to OUTPUT with CR LF line ends, as Windows
# editors expect of the documents in the ZIP; lines that end in CR LF
# already are left as they are.
# Usage: cmake -DSOURCE=FILE -DOUTPUT=FILE -P DosText.cmake
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
