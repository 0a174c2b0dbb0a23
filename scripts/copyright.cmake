# Writes the package's copyright file: what it holds of others' work, the
# Terminus Font's glyphs, with their copyright and licence as Debian's
# xfonts-terminus states them (its copyright file up to the notes on its
# other packages' scripts).
#   cmake -DFONT_COPYRIGHT=FILE -DOUTPUT=FILE -DVERSION=V -P copyright.cmake
file(READ "${FONT_COPYRIGHT}" font)
string(FIND "${font}" "Terminus Font is licensed" start)
string(FIND "${font}" "\n=====" end)
if(start EQUAL -1 OR end EQUAL -1 OR end LESS start)
  message(FATAL_ERROR "${FONT_COPYRIGHT} does not hold the Terminus Font's licence where expected")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${font}" ${start} ${length} licence)
file(WRITE "${OUTPUT}" "WELLO ${VERSION}

wello and wello-render draw their characters with glyphs compiled in from
the Terminus Font's 8 x 14 face (ter-u14n), taken at build time from
Debian's xfonts-terminus package. Its copyright and licence, from that
package's copyright file (${FONT_COPYRIGHT}):

${licence}
")
